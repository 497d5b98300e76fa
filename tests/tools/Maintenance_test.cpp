/*
 * Starts the tool's commands on an installation of their own and judges them by exit code, output
 * and what the tables and folders hold afterwards. A test notes the number of ledger lines first,
 * runs one or more commands and counts again, so it does not depend on how many lines the demo
 * data has. Exit code 0 means done, 1 that the work was refused or incomplete, and 2 is expected
 * for a table name the tool does not know.
 */
#include "ToolRun.h"

#include "domain/common/Records.h"
#include "domain/dataimport/TransferImport.h"
#include "engine/Cursor.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Backup, restore and the data import of gk-orodja, run as processes on a demo installation.

namespace gk::test {
namespace {

// Leaves out rows marked deleted and gives the number as text; a test that adds to it converts it
// first.
QString count(const ToolInstallation& t, const QString& table)
{
    return t.rows(QStringLiteral("SELECT COUNT(*) FROM GK.%1 WHERE _del = 0").arg(table)).first().first();
}

// A journal of two lines that balance: 10 in debit on account 1000 against 9000, and the same 10
// in credit the other way round. Posting it raises the number of lines in PROMGK.
const QByteArray Deposit = "sif_nal;datum_nal;sif_ob;sif_kon;sif_protikon;tekst;debet;kredit\n"
                           "91;1.3.2026;03;1000;9000;Polog;10;\n91;1.3.2026;03;9000;1000;Polog;;10\n";

TEST(Maintenance, ABackupRestoredBringsTheTablesBackAfterASafetyCopy)
{
    ToolInstallation t;
    // The folder does not exist yet; the backup has to create it.
    const QString saved = t.dir.filePath(QStringLiteral("shramba"));
    const QString lines = count(t, QStringLiteral("PROMGK"));
    const ToolResult b = t.run({QStringLiteral("shrani"), saved});
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    // Without --tabele the backup covers all of these tables, each in a file of its own.
    for (const char* file : {"Obdo.MP", "Part.MP", "siKopl.MP", "Valu.MP", "Kopl.MP", "Promsa.MP", "Upor.MP", "Promgk.MP"})
        EXPECT_TRUE(QFile::exists(QDir(saved).filePath(QString::fromLatin1(file)))) << file;

    // Changes the ledger after the backup, so that the restore has something to undo.
    ASSERT_EQ(t.run({QStringLiteral("knjizi"), t.file(QStringLiteral("n.csv"), Deposit)}).code, 0);
    // Makes sure that the posting did add lines; otherwise the equal count after the restore would
    // prove nothing.
    ASSERT_NE(count(t, QStringLiteral("PROMGK")), lines);

    // Only the ledger lines are restored, while the totals in PROM are not in the list; they have
    // to be worked out anew from the lines.
    const ToolResult r = t.run({QStringLiteral("restavriraj"), saved, QStringLiteral("--tabele"), QStringLiteral("Promgk")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")), lines);
    // The totals follow the restored lines.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT salddebet FROM GK.PROM")),
              t.rows(QStringLiteral("SELECT SUM(debet) FROM GK.PROMGK WHERE _del = 0")));
    // What was there before the restore is kept in the safety copy.
    const QStringList copies = QDir(t.folder).entryList({QStringLiteral("*_kopija_*")}, QDir::Dirs);
    // Asserted, because first() below needs an entry; more than one would mean that the restore
    // made several copies.
    ASSERT_EQ(copies.size(), 1);
    // The user is told the name of the copy's folder, which is how they can find it again.
    EXPECT_TRUE(r.out.contains(copies.first())) << r.out.toStdString();
}

TEST(Maintenance, ARestoreWithoutItsFilesIsRefusedAndChangesNothing)
{
    ToolInstallation t;
    // The folder is created but left empty, so the refusal comes from the missing backup files and
    // not from a missing folder.
    const QString empty = t.dir.filePath(QStringLiteral("prazna"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString lines = count(t, QStringLiteral("PROMGK"));
    const ToolResult r = t.run({QStringLiteral("restavriraj"), empty, QStringLiteral("--tabele"), QStringLiteral("Promgk")});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    // The lines must still be there: the tool may not empty the table before it knows that the
    // file to restore exists.
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")), lines);
    // A table name that does not exist is a mistake in the command line and ends with 2, apart
    // from the 1 of a refused restore.
    EXPECT_EQ(t.run({QStringLiteral("shrani"), empty, QStringLiteral("--tabele"), QStringLiteral("Nobena")}).code, 2);
}

TEST(Maintenance, ABackupOfATableAnotherWorkstationHoldsNamesItAndSavesTheRest)
{
    ToolInstallation t;
    const QString saved = t.dir.filePath(QStringLiteral("shramba"));
    auto ws = t.workspace();
    // Opening the cursor is enough to hold the table. It is not used again but has to live until
    // the tool has run.
    engine::Cursor held(*ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
    const ToolResult r = t.run({QStringLiteral("shrani"), saved});
    // The code is 1 even though the other tables were saved, so a caller can tell that the backup
    // is not whole.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("PROMGK"))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(saved).filePath(QStringLiteral("Promsa.MP"))));
    // No file may be left for the table that was held, as it could later be taken for a good
    // backup.
    EXPECT_FALSE(QFile::exists(QDir(saved).filePath(QStringLiteral("Promgk.MP"))));
}

TEST(Maintenance, ImportAppendsTheTransferFilesOnce)
{
    ToolInstallation t;
    const QString prenosgk = schema::databaseFile(t.ledger, QStringLiteral("PRENOSGK"));
    const QString prenossa = schema::databaseFile(t.ledger, QStringLiteral("PRENOSSA"));
    // Free tables, each in a file beside the ledger, where the import looks for them.
    schema::createFreeTable(schema::prenosgkTable(), prenosgk);
    schema::createFreeTable(schema::prenossaTable(), prenossa);
    {
        // Plays the module that hands over its entries. The block closes its cursors and files
        // before the tool opens them from another process.
        engine::Workspace ws(QStringLiteral("Drugi modul"));
        ws.attach(prenosgk, QLatin1String(domain::PrenosgkAlias));
        ws.attach(prenossa, QLatin1String(domain::PrenossaAlias));
        engine::Cursor gk(ws, QLatin1String(domain::PrenosgkAlias), QStringLiteral("PRENOSGK"));
        // Two mirrored lines of 500.00, stored as 50000 hundredths: 1200 in debit against 7600,
        // and 7600 in credit against 1200.
        for (const auto& [account, counter, debit, credit] :
             {std::tuple{"1200", "7600", 50000, 0}, std::tuple{"7600", "1200", 0, 50000}})
            domain::appendRecord(gk, {{"zap_st", engine::Value::integer(0)}, {"sif_nal", engine::Value("U1")},
                                      {"datum_nal", engine::Value(QDate(2026, 3, 31))}, {"sif_kon", engine::Value(account)},
                                      {"sif_proti", engine::Value(counter)}, {"tekst", engine::Value("UVOZ")},
                                      {"debet", engine::Value(engine::Decimal(debit, 2))},
                                      {"kredit", engine::Value(engine::Decimal(credit, 2))}});
        // The open item for the line on account 1200, with partner 1 and a due date. The number
        // 7001 in veznidok is what the test finds it by after the import.
        engine::Cursor sa(ws, QLatin1String(domain::PrenossaAlias), QStringLiteral("PRENOSSA"));
        domain::appendRecord(sa, {{"zap_st", engine::Value::integer(0)}, {"sif_nal", engine::Value("U1")},
                                  {"datum_nal", engine::Value(QDate(2026, 3, 31))}, {"sif_kon", engine::Value("1200")},
                                  {"sif_proti", engine::Value("7600")}, {"tekst", engine::Value("UVOZ")},
                                  {"debet", engine::Value(engine::Decimal(50000, 2))},
                                  {"kredit", engine::Value(engine::Decimal(0, 2))},
                                  {"datum_dur", engine::Value(QDate(2026, 3, 31))},
                                  {"datum_val", engine::Value(QDate(2026, 4, 30))}, {"sif_pp", engine::Value("1")},
                                  {"veznidok", engine::Value::integer(7001)}});
    }
    const QString lines = count(t, QStringLiteral("PROMGK"));
    const ToolResult r = t.run({QStringLiteral("uvozi")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Both numbers count what was appended: the two ledger lines and the one open item.
    EXPECT_EQ(r.out, QStringLiteral("Uvoženih knjižb: 2, odprtih postavk: 1\n"));
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")).toInt(), lines.toInt() + 2);
    EXPECT_EQ(t.rows(QStringLiteral("SELECT veznidok FROM GK.PROMSA WHERE veznidok = 7001")),
              (QList<QStringList>{{"7001"}}));
    // The rows are marked imported: a second run brings nothing more.
    const ToolResult again = t.run({QStringLiteral("uvozi")});
    // The transfer files still hold their rows, so the zeros come from the mark and not from empty
    // tables.
    EXPECT_EQ(again.out, QStringLiteral("Uvoženih knjižb: 0, odprtih postavk: 0\n")) << again.err.toStdString();
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")).toInt(), lines.toInt() + 2);
}

TEST(Maintenance, ImportWithoutTransferFilesIsRefused)
{
    ToolInstallation t;
    // Neither transfer file is made here. The tool has to name the file it looks for instead of
    // reporting an import of nothing.
    const ToolResult r = t.run({QStringLiteral("uvozi")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Poišči datoteko PRENOSGK"))) << r.err.toStdString();
}

} // namespace
} // namespace gk::test
