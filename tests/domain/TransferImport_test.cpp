/*
 * Exercises the import of posting lines and open items from two transfer files into the ledger.
 * The fixture creates an installation with empty transfer files, and open() binds them to a ledger
 * workspace; tests fill them with lineRow() and itemRow(), run import() and compare counts, marks
 * and totals before and after. A transfer row with zap_st 0 is still to be imported, and a
 * successful import marks it. Further tests cover refusals, which must leave ledger and files as
 * they were, and an import killed while writing.
 */
#include "../engine/TestServer.h"
#include "KeptTurnover.h"
#include "KilledMidWrite.h"

#include "domain/common/Records.h"
#include "domain/dataimport/TransferImport.h"
#include "domain/installation/Installation.h"
#include "domain/posting/LedgerTools.h"
#include "engine/AuditTrail.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace {

// Takes whole cents: 50000 becomes 500.00. The SQL checks below compare the stored columns with
// the same whole numbers.
Value cents(std::int64_t c)
{
    return Decimal(c, 2);
}

// The demo company with both transfer files, empty, in its ledger folder.
struct TransferImport : ::testing::Test {
    // Outlives the workspace and the transfer files declared below, since members are destroyed in
    // reverse order.
    QTemporaryDir dir;
    QString ledger, gk, sifranti, prenosgk, prenossa;
    // Declared before files, which is built on this workspace and so has to be destroyed first.
    std::unique_ptr<engine::Workspace> ws;
    // The transfer files are SQLite files whatever the ledger is kept on.
    std::unique_ptr<domain::TransferFiles> files;

    void SetUp() override
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        // The ledger folder is named after the current year, so the path is worked out from
        // today's date, while the rows carry fixed dates in 2026.
        ledger = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        gk = schema::databaseFile(ledger, schema::Database::Gk);
        sifranti = schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti);
        prenosgk = schema::databaseFile(ledger, QStringLiteral("PRENOSGK"));
        prenossa = schema::databaseFile(ledger, QStringLiteral("PRENOSSA"));
        // Both files must exist before open() hands their paths to TransferFiles.
        schema::createFreeTable(schema::prenosgkTable(), prenosgk, engine::Storage::folders());
        schema::createFreeTable(schema::prenossaTable(), prenossa, engine::Storage::folders());
        open();
    }
    void open()
    {
        // The old TransferFiles refers to the old workspace, so it goes before the next line
        // replaces that workspace. This lets a test call open() again without close().
        files.reset();
        ws = std::make_unique<engine::Workspace>(QStringLiteral("Uvoz"));
        ws->attach(gk, "GK");
        ws->attach(sifranti, "SIFRANTI");
        files = std::make_unique<domain::TransferFiles>(*ws, prenosgk, prenossa);
    }
    // Releases the files before the workspace they were built on. Tests call it before replacing a
    // file on disk or letting another run open the same files.
    void close()
    {
        files.reset();
        ws.reset();
    }
    domain::ImportOutcome import() { return files->import(); }
    // GK resolves to the ledger's connection and every other alias to the transfer files' own
    // workspace, so a query must be given the alias of the side that holds its table.
    engine::Connection& on(const char* alias)
    {
        return QLatin1String(alias) == QLatin1String("GK") ? ws->connection() : files->workspace().connection();
    }
    // A mark other than 0 makes the row one that was imported before. Order and date are fixed, so
    // tests can find their lines by order U1.
    void lineRow(const char* account, const char* counter, std::int64_t debit, std::int64_t credit,
                 const char* text = "UVOŽENA KNJIŽBA", std::int64_t mark = 0)
    {
        engine::Cursor c(files->workspace(), domain::PrenosgkAlias, "PRENOSGK");
        domain::appendRecord(c, {{"zap_st", Value::integer(mark)}, {"sif_nal", Value("U1")},
                                 {"datum_nal", Value(QDate(2026, 3, 31))}, {"sif_kon", Value(account)},
                                 {"sif_proti", Value(counter)}, {"tekst", Value(QString::fromUtf8(text))},
                                 {"debet", cents(debit)}, {"kredit", cents(credit)}});
    }
    // The item goes in unmarked. The counter account comes last, with a default, because just the
    // faulty cases need to vary it.
    void itemRow(const char* account, const char* partner, std::int64_t document, std::int64_t debit,
                 std::int64_t credit, const char* counter = "7600")
    {
        engine::Cursor c(files->workspace(), domain::PrenossaAlias, "PRENOSSA");
        domain::appendRecord(c, {{"zap_st", Value::integer(0)}, {"sif_nal", Value("U1")},
                                 {"datum_nal", Value(QDate(2026, 3, 31))}, {"sif_kon", Value(account)},
                                 {"sif_proti", Value(counter)}, {"tekst", Value("RAČUN")}, {"debet", cents(debit)},
                                 {"kredit", cents(credit)}, {"datum_dur", Value(QDate(2026, 3, 31))},
                                 {"datum_val", Value(QDate(2026, 4, 30))}, {"sif_pp", Value(partner)},
                                 {"veznidok", Value::integer(document)}});
    }
    // Returns the first column of the first row. The queries passed in are aggregates or read
    // PROM's totals, so a row is expected.
    std::int64_t scalar(const QString& sql, const char* alias = "GK")
    {
        engine::Statement st = on(alias).prepare(sql);
        st.step();
        return st.columnInt(0);
    }
    // Counts stored rows, including those flagged _del, which matters where a test deletes lines
    // first.
    std::int64_t rows(const char* alias, const char* table)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(on(alias).qualified(alias, table)), alias);
    }
    // Uses the alias as the table name as well, which fits the two transfer files but not the
    // ledger.
    std::int64_t unmarked(const char* alias)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE zap_st = 0").arg(on(alias).qualified(alias, alias)),
                      alias);
    }
    // Gathers the messages the check passes to its callback; an empty list means it had nothing to
    // report.
    QStringList postingCheck()
    {
        QStringList found;
        domain::checkPostings(*ws, [&](const QString& m) {
            found << m;
            return true;
        });
        return found;
    }
    // PROM's overall turnover against the plain sums of the lines.
    void expectTotalsOfTheLines()
    {
        const QString promgk = ws->connection().qualified("GK", "PROMGK");
        const QString prom = ws->connection().qualified("GK", "PROM");
        // Lines flagged as deleted stay in the table but must not count towards the totals.
        EXPECT_EQ(scalar(QStringLiteral("SELECT salddebet FROM %1").arg(prom)),
                  scalar(QStringLiteral("SELECT sum(debet) FROM %1 WHERE _del = 0").arg(promgk)));
        EXPECT_EQ(scalar(QStringLiteral("SELECT saldkredit FROM %1").arg(prom)),
                  scalar(QStringLiteral("SELECT sum(kredit) FROM %1 WHERE _del = 0").arg(promgk)));
    }
};

TEST_F(TransferImport, AppendsTheLinesAndOpenItemsMarksBothFilesAndLeavesThePostingCheckClean)
{
    lineRow("1200", "7600", 50000, 0);
    lineRow("7600", "1200", 0, 50000);
    lineRow("1000", "7600", 999, 0, "ŽE UVOŽENA", 1); // imported before: skipped
    itemRow("1200", "1", 7001, 50000, 0);
    const std::int64_t before = rows("GK", "PROMGK");
    const std::int64_t itemsBefore = rows("GK", "PROMSA");
    // The books must pass the check beforehand, so that a message after the import can be put down
    // to the import.
    ASSERT_TRUE(postingCheck().isEmpty()) << postingCheck().join(u'\n').toStdString();

    const domain::ImportOutcome out = import();

    ASSERT_FALSE(out.refusal) << out.refusal->text.toStdString();
    // Three lines are in the file, but the one with mark 1 is left out.
    EXPECT_EQ(out.postingLines, 2);
    EXPECT_EQ(out.openItems, 1);
    EXPECT_EQ(rows("GK", "PROMGK"), before + 2);
    EXPECT_EQ(rows("GK", "PROMSA"), itemsBefore + 1);
    EXPECT_EQ(unmarked(domain::PrenosgkAlias), 0);
    EXPECT_EQ(unmarked(domain::PrenossaAlias), 0);
    // Character fields are stored padded with blanks to their width, so the literals spell the
    // padding out: 'U1' takes ten characters. The transfer file's sif_proti arrives as
    // sif_protikon, and the two codes it does not carry, sif_ob and sif_sm, come out blank.
    const auto line = scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE sif_nal = 'U1        ' AND "
                                            "sif_kon = '1200      ' AND sif_protikon = '7600      ' AND debet = 50000 "
                                            "AND kredit = 0 AND tekst LIKE 'UVOŽENA KNJIŽBA%' AND datum_nal = '2026-03-31' "
                                            "AND sif_ob = '  ' AND sif_sm = '    '")
                                 .arg(ws->connection().qualified("GK", "PROMGK")));
    EXPECT_EQ(line, 1);
    const auto item = scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE sif_pp = '1         ' AND veznidok = 7001 "
                                            "AND datum_val = '2026-04-30' AND datum_dur = '2026-03-31' AND "
                                            "sif_protikon = '7600      ' AND debet = 50000")
                                 .arg(ws->connection().qualified("GK", "PROMSA")));
    EXPECT_EQ(item, 1);
    test::expectKeptTurnoverMatchesTheLines(*ws);
    expectTotalsOfTheLines();
    EXPECT_EQ(postingCheck(), QStringList());
}

// The first import marks both lines, so the second finds nothing to append. The numbers and totals
// are spoiled in between to show that the second run still rewrites them.
TEST_F(TransferImport, ASecondRunAppendsNothingYetRenumbersAndRewritesTheTotals)
{
    lineRow("1200", "7600", 50000, 0);
    lineRow("7600", "1200", 0, 50000);
    ASSERT_FALSE(import().refusal);
    const std::int64_t after = rows("GK", "PROMGK");
    const QString promgk = ws->connection().qualified("GK", "PROMGK");
    ws->connection().exec(QStringLiteral("UPDATE %1 SET zap_st = 0").arg(promgk));
    // The values 1 and 2 differ from the real sums, so the totals can match at the end only if the
    // import wrote them.
    ws->connection().exec(
        QStringLiteral("UPDATE %1 SET salddebet = 1, saldkredit = 2").arg(ws->connection().qualified("GK", "PROM")));

    const domain::ImportOutcome again = import();

    ASSERT_FALSE(again.refusal);
    EXPECT_EQ(again.postingLines, 0);
    EXPECT_EQ(rows("GK", "PROMGK"), after);
    // A line's number is its storage position, so no line may differ from its _recno.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE zap_st <> _recno").arg(promgk)), 0);
    expectTotalsOfTheLines();
}

TEST_F(TransferImport, NumbersTheLinesByStoragePositionLeavingGapsAtDeletedRows)
{
    const QString promgk = ws->connection().qualified("GK", "PROMGK");
    // Flags the rows without removing them: they keep their positions, and numbers 2 and 3 stay
    // unused.
    ws->connection().exec(QStringLiteral("UPDATE %1 SET _del = 1 WHERE _recno IN (2, 3)").arg(promgk));
    domain::recomputeTurnover(*ws); // the totals as a deletion through the journal form leaves them
    lineRow("1200", "7600", 50000, 0);
    lineRow("7600", "1200", 0, 50000);
    const std::int64_t stored = rows("GK", "PROMGK");

    ASSERT_FALSE(import().refusal);

    QList<std::int64_t> numbers;
    engine::Statement st = ws->connection().prepare(
        QStringLiteral("SELECT zap_st FROM %1 WHERE _del = 0 ORDER BY _recno").arg(promgk));
    while (st.step())
        numbers << st.columnInt(0);
    QList<std::int64_t> expected{1};
    for (std::int64_t n = 4; n <= stored + 2; ++n)
        expected << n;
    EXPECT_EQ(numbers, expected);
    expectTotalsOfTheLines();
}

// Each check in its place: a faulty row after a valid one refuses everything.
struct Faulty {
    const char* name;
    // Chooses the file for the faulty row. For a posting line, partner and document are not used.
    bool openItem;
    const char *account, *counter, *text;
    std::int64_t debit, credit;
    const char* partner;
    std::int64_t document;
    // Just the start of the message; the import may add the file and record after it.
    const char* message;
};

class FaultyRow : public TransferImport, public ::testing::WithParamInterface<Faulty> {};

// The faulty row follows valid ones, third in PRENOSGK or second in PRENOSSA. In the open item
// cases the posting lines are all valid and must still be held back.
TEST_P(FaultyRow, IsRefusedWithItsMessageAndNothingIsImportedOrMarked)
{
    const Faulty& f = GetParam();
    lineRow("1200", "7600", 50000, 0);
    lineRow("7600", "1200", 0, 50000);
    if (f.openItem) {
        itemRow("1200", "1", 1, 100, 0);
        itemRow(f.account, f.partner, f.document, f.debit, f.credit, f.counter);
    } else {
        lineRow(f.account, f.counter, f.debit, f.credit, f.text);
    }
    const std::int64_t lines = rows("GK", "PROMGK");
    const std::int64_t items = rows("GK", "PROMSA");
    // The turnover kept per account, taken before the import to show that a refusal leaves it
    // alone too.
    const std::int64_t kept = scalar(QStringLiteral("SELECT sum(debet) FROM %1").arg(ws->connection().qualified("GK", "PROMKON")));

    const domain::ImportOutcome out = import();

    ASSERT_TRUE(out.refusal);
    EXPECT_TRUE(out.refusal->text.startsWith(QString::fromUtf8(f.message))) << out.refusal->text.toStdString();
    EXPECT_EQ(rows("GK", "PROMGK"), lines);
    EXPECT_EQ(rows("GK", "PROMSA"), items);
    // The rows were all added with mark 0, so the unmarked count must equal the full count. If
    // PRENOSSA is empty, both are 0.
    EXPECT_EQ(unmarked(domain::PrenosgkAlias), rows(domain::PrenosgkAlias, "PRENOSGK"));
    EXPECT_EQ(unmarked(domain::PrenossaAlias), rows(domain::PrenossaAlias, "PRENOSSA"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT sum(debet) FROM %1").arg(ws->connection().qualified("GK", "PROMKON"))), kept);
}

// Each case breaks a single rule and keeps the other fields valid, so the expected message can
// come from that rule alone.
INSTANTIATE_TEST_SUITE_P(
    Checks, FaultyRow,
    ::testing::Values(Faulty{"NoAccount", false, "", "7600", "X", 100, 0, "", 0, "Šifra Konta je obvezen podatek"},
                      Faulty{"NoCounter", false, "1200", "", "X", 100, 0, "", 0, "Šifra Protikonta je obvezen podatek"},
                      Faulty{"NoText", false, "1200", "7600", "", 100, 0, "", 0, "Opis knjižbe je obvezen podatek"},
                      Faulty{"NoAmount", false, "1200", "7600", "X", 0, 0, "", 0, "Znesek je obvezen podatek"},
                      Faulty{"BothAmounts", false, "1200", "7600", "X", 100, 100, "", 0, "Vnesi ali kredit ali debet"},
                      Faulty{"ItemBothAmounts", true, "1200", "7600", "X", 100, 100, "1", 5, "Vnesi ali kredit ali debet"},
                      Faulty{"NoPartner", true, "1200", "7600", "X", 100, 0, "", 5, "Šifra partnerja je obvezen podatek"},
                      Faulty{"NoDocument", true, "1200", "7600", "X", 100, 0, "1", 0,
                             "Številka veznega dokumenta je obvezen podatek"}),
    [](const auto& c) { return std::string(c.param.name); });

// PRENOSSA is rebuilt without sif_pp and left empty. No row in it can be faulty, so the refusal
// comes from the missing field.
TEST_F(TransferImport, AFileWhoseFieldsDoNotMatchIsRefusedBeforeAnything)
{
    lineRow("1200", "7600", 50000, 0);
    // The open handles are released before the file is removed and written anew.
    close();
    QFile::remove(prenossa);
    engine::TableDef wrong = schema::prenossaTable();
    wrong.fields.removeAt(wrong.fieldIndex("sif_pp"));
    schema::createFreeTable(wrong, prenossa, engine::Storage::folders());
    open();
    const std::int64_t lines = rows("GK", "PROMGK");

    const domain::ImportOutcome out = import();

    ASSERT_TRUE(out.refusal);
    EXPECT_EQ(out.refusal->text, QStringLiteral("Datoteka PRENOSSA nima polja sif_pp; uvoz ni mogoč."));
    EXPECT_EQ(rows("GK", "PROMGK"), lines);
    // The one valid posting line stays unmarked, so it can be imported once the other file is put
    // right.
    EXPECT_EQ(unmarked(domain::PrenosgkAlias), 1);
}

// The checks may run beside the insert: a faulty row they find while many lines are being
// written still refuses everything, with the same message, and leaves no line, no trail entry,
// no kept turnover and no mark.
struct FaultyAmongMany {
    const char* name;
    bool inOpenItems; // the faulty row in PRENOSSA, after all of PRENOSGK's valid lines
    const char* message;
};

class FaultyAmongManyRows : public TransferImport, public ::testing::WithParamInterface<FaultyAmongMany> {};

// The 100000 generated lines alternate: even ones debit 1200 and odd ones credit 7600, 1.00 each,
// so both sides come to 50000.00. They bypass appendRecord, which is why the SQL pads the
// character fields itself.
TEST_P(FaultyAmongManyRows, RefusesAsAloneAndLeavesNothing)
{
    const FaultyAmongMany& f = GetParam();
    // Added before the generated lines, so that it is record 1, as the expected message says.
    if (!f.inOpenItems)
        lineRow("", "7600", 100, 0);
    // Many valid lines, written straight into the file as the other module would.
    on(domain::PrenosgkAlias)
        .exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                             "INSERT INTO %1 (zap_st, sif_nal, datum_nal, sif_kon, sif_proti, tekst, debet, kredit) "
                             "SELECT 0, 'M1        ', '2026-03-01', CASE i % 2 WHEN 0 THEN '1200      ' ELSE '7600      ' END, "
                             "CASE i % 2 WHEN 0 THEN '7600      ' ELSE '1200      ' END, printf('%-30s', 'VRSTICA ' || i), "
                             "CASE i % 2 WHEN 0 THEN 100 ELSE 0 END, CASE i % 2 WHEN 0 THEN 0 ELSE 100 END FROM n")
                  .arg(on(domain::PrenosgkAlias).qualified(domain::PrenosgkAlias, "PRENOSGK")));
    // A valid item comes first, which makes the faulty one record 2 of PRENOSSA.
    itemRow("1200", "1", 7001, 100, 0);
    if (f.inOpenItems)
        itemRow("1200", "", 7002, 100, 0);
    const QString trail = engine::audit::trailOf(ws->connection(), "GK");
    const QString kon = ws->connection().qualified("GK", "PROMKON");
    const std::int64_t lines = rows("GK", "PROMGK"), items = rows("GK", "PROMSA");
    const std::int64_t entries = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(trail));
    // Debit, credit and st_knjizb are added into one figure, so a change left behind in one of
    // them shows up.
    const std::int64_t kept = scalar(QStringLiteral("SELECT sum(debet) + sum(kredit) + sum(st_knjizb) FROM %1").arg(kon));

    const domain::ImportOutcome out = import();

    ASSERT_TRUE(out.refusal);
    EXPECT_EQ(out.refusal->text, QString::fromUtf8(f.message));
    // A refused import reports zero for both counts, however far the insert had got.
    EXPECT_EQ(out.postingLines, 0);
    EXPECT_EQ(out.openItems, 0);
    EXPECT_EQ(rows("GK", "PROMGK"), lines);
    EXPECT_EQ(rows("GK", "PROMSA"), items);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(trail)), entries);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sum(debet) + sum(kredit) + sum(st_knjizb) FROM %1").arg(kon)), kept);
    EXPECT_EQ(unmarked(domain::PrenosgkAlias), rows(domain::PrenosgkAlias, "PRENOSGK"));
    EXPECT_EQ(unmarked(domain::PrenossaAlias), rows(domain::PrenossaAlias, "PRENOSSA"));
    if (!test::onServer()) { // the bulk append took the insert triggers away: they are back
        // SQLite's temp schema belongs to a single connection, so the triggers are looked up on
        // the ledger's own, which scalar() uses by default.
        EXPECT_EQ(scalar("SELECT count(*) FROM temp.sqlite_master WHERE type = 'trigger' AND name IN "
                         "('gk_sled_GK_PROMGK_I', 'gk_sled_GK_PROMSA_I')"),
                  2);
    }

    // Put right, the same files import whole.
    on(domain::PrenosgkAlias)
        .exec(QStringLiteral("UPDATE %1 SET sif_kon = '1200      ' WHERE sif_kon = '          '")
                  .arg(on(domain::PrenosgkAlias).qualified(domain::PrenosgkAlias, "PRENOSGK")));
    // Both repairs run in either case, and the one whose file held no faulty row matches nothing.
    // An empty code is stored as ten blanks, hence the literal.
    on(domain::PrenossaAlias)
        .exec(QStringLiteral("UPDATE %1 SET sif_pp = '1         ' WHERE sif_pp = '          '")
                  .arg(on(domain::PrenossaAlias).qualified(domain::PrenossaAlias, "PRENOSSA")));
    const domain::ImportOutcome again = import();
    ASSERT_FALSE(again.refusal) << again.refusal->text.toStdString();
    // The repaired line counts as well when the fault was in PRENOSGK: 100000 generated lines plus
    // one.
    EXPECT_EQ(again.postingLines, f.inOpenItems ? 100000 : 100001);
    EXPECT_EQ(rows("GK", "PROMGK"), lines + again.postingLines);
    // One trail entry for each appended row. Both cases come to 100002: 100001 lines and one item,
    // or 100000 lines and two items.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(trail)), entries + again.postingLines + again.openItems);
    test::expectKeptTurnoverMatchesTheLines(*ws);
}

// These messages are compared whole, with file and record number. Records are counted per file, so
// the open item is record 2 despite the 100000 lines before it.
INSTANTIATE_TEST_SUITE_P(
    WhileInserting, FaultyAmongManyRows,
    ::testing::Values(FaultyAmongMany{"FirstLine", false, "Šifra Konta je obvezen podatek (PRENOSGK, zapis 1)"},
                      FaultyAmongMany{"LastOpenItem", true, "Šifra partnerja je obvezen podatek (PRENOSSA, zapis 2)"}),
    [](const auto& c) { return std::string(c.param.name); });

// A workstation that dies inside the import leaves a hot journal; the next opener rolls it
// back. On folders one transaction holds the lines and the marks, so nothing of the import
// remains. On a server the ledger is committed before the marks are written: a death while
// marking keeps the lines and leaves the rows unmarked, so no line is lost.
TEST_F(TransferImport, AnImportKilledMidwayLosesNoLineAndMarksNothingUnimported)
{
    {
        // Kept inside the block so that the cursor is gone before close() drops the workspace it
        // works on.
        engine::Cursor c(files->workspace(), domain::PrenosgkAlias, "PRENOSGK");
        files->workspace().begin();
        // zap_st is not given, and its blank value counts as unmarked, as the check for 100000 at
        // the end relies on.
        for (int i = 0; i < 100000; ++i)
            domain::appendRecord(c, {{"sif_nal", Value("K1")}, {"datum_nal", Value(QDate(2026, 3, 1))},
                                     {"sif_kon", Value(i % 2 ? "7600" : "1200")},
                                     {"sif_proti", Value(i % 2 ? "1200" : "7600")}, {"tekst", Value("VELIKO")},
                                     {"debet", cents(i % 2 ? 0 : 100)}, {"kredit", cents(i % 2 ? 100 : 0)}});
        files->workspace().commit();
    }
    const std::int64_t lines = rows("GK", "PROMGK");
    // Lets go of the files here, because the run that gets killed opens them for itself.
    close();
    // On a server the only file written is the transfer file, by its marks.
    const QString journal = (test::onServer() ? prenosgk : gk) + QStringLiteral("-journal");
    // SQLite names its rollback journal after the database with "-journal" added, so the path
    // picks the file to watch: the ledger on folders, the transfer file on a server.
    ASSERT_TRUE(test::killedWhileWriting(
        journal,
        [&] {
            open();
            import();
        },
        test::onServer() ? 200000 : 20000));

    open();
    // The same in both setups: marks that were half written are rolled back, so the rows still
    // count as not imported.
    EXPECT_EQ(unmarked(domain::PrenosgkAlias), 100000);
    EXPECT_EQ(rows("GK", "PROMGK"), test::onServer() ? lines + 100000 : lines);
    // Kept turnover must agree with the lines whether they were rolled back or had been committed
    // on the server.
    test::expectKeptTurnoverMatchesTheLines(*ws);
}

} // namespace
