/*
 * Exercises the audit trail of a ledger: writes rows by cursor, raw SQL, table tools and bulk
 * calls, then checks which entries the trail holds, in which order and with what text. A fixture
 * gives each test a fresh ledger and a known user and station; entries() then reads the trail
 * through a separate read-only connection, so work must be committed before it is looked at.
 * Entries are checked by position, in the order of their id, which makes the order of writes in a
 * test part of what it checks. The actor is shared by the whole process and is set anew before
 * each test, while a suspension lasts as long as its object.
 */
#include "engine/AuditTrail.h"
#include "engine/Error.h"
#include "engine/TableFile.h"
#include "engine/TableTools.h"
#include "ChildProcess.h"
#include "TestDb.h"
#include "TestServer.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace gk::engine;
using gk::test::ChildProcess;
using gk::test::TestDb;

namespace {

// One row of the trail. A changed row has its fields in polja as [before, after] pairs under their
// names; an added, marked or packed row has plain values there, named by the fixture.
struct Entry {
    QString tabela;
    std::int64_t recno = 0;
    QString op;
    QString user;
    QString station;
    QString dokument;
    QJsonObject polja;
    // Kept beside the parsed form because named() drops blanks and zeros, so only this text shows
    // whether a value was recorded as 0, "" or not at all.
    QString raw; // polja as stored
    QString cas;
};

// Values go by position in the order of the test table's fields: index 6 is tekst and index 8 the
// memo opombe. The debit follows the line number, so a value that strayed to another row shows:
// zap 3 gives Decimal(300, 2), that is 3.00, recorded as 300.
QList<Value> line(int zap, const char* nal, const char* tekst)
{
    return {Value::integer(zap), Value(nal),   Value(QDate(2026, 3, 1)), Value("1200"), Decimal(zap * 100, 2),
            Decimal(0, 2),       Value(tekst), Value(false),             Value("")};
}

struct AuditTrailTest : ::testing::Test {
    // Declared before the workspace, so that it is destroyed after it: the workspace lets go of
    // its files while the test database still exists.
    TestDb db;
    std::unique_ptr<Workspace> ws;

    AuditTrailTest()
    {
        // Runs before each test, so the actor that one test switches to "CD" does not reach the
        // next one.
        audit::setActor(QStringLiteral("AB"), QStringLiteral("POSTAJA1"));
        ws = db.workspace();
    }

    // Work still inside an open transaction is not visible to the separate connection, so call
    // this after the transaction has ended.
    std::vector<Entry> entries() const { return entriesOf(db); }

    // The entries as a fresh connection reads them from the trail file.
    static std::vector<Entry> entriesOf(const TestDb& db)
    {
        Connection c;
        c.attach(db.file(QString::fromLatin1(audit::TrailFileName)), QStringLiteral("R"), OpenMode::ReadOnly);
        // The order by id is what lets the tests address an entry as e[0], e[1] and so on; the
        // columns are read below by their position in this list.
        Statement st = c.prepare(QStringLiteral("SELECT tabela, recno, op, sif_up, postaja, dokument, polja, cas FROM %1 "
                                                "ORDER BY id")
                                     .arg(c.qualified(QStringLiteral("R"), QStringLiteral("revizija_gk"))));
        std::vector<Entry> out;
        while (st.step())
            out.push_back({st.columnText(0), st.columnInt(1), st.columnText(2), st.columnText(3), st.columnText(4),
                           st.columnText(5), named(QJsonDocument::fromJson(st.columnText(6).toUtf8())),
                           st.columnText(6), st.columnText(7)});
        return out;
    }

    // A whole row's values come by position: named here by the test table's fields, the
    // blank ones left out.
    static QJsonObject named(const QJsonDocument& polja)
    {
        // A change is stored as an object that already carries field names, so it goes back
        // untouched, zeros and blanks included. The whole-row array is the form that needs names.
        if (polja.isObject())
            return polja.object();
        QJsonObject out;
        const QJsonArray values = polja.array();
        QList<FieldDef> fields = TestDb::linesDef().fields;
        // Must stay last: the names are matched to the values by index, and a field added to the
        // table puts its value after those of the original definition.
        fields << FieldDef::C("sif_sm", 4); // added by one test
        // Blank text and zero are both skipped, so a zero amount or a false logical looks the same
        // as a field that is not there. A test that must tell them apart compares raw.
        for (int i = 0; i < values.size(); ++i)
            if (values[i] != QJsonValue("") && values[i] != QJsonValue(0))
                out.insert(fields.value(i).name, values[i]);
        return out;
    }

    void fill(int rows)
    {
        Cursor c(*ws, "GK", "PROMGK");
        for (int i = 1; i <= rows; ++i)
            c.appendRow(line(i, "N1", "VRSTICA"));
    }
};

// The form in which a changed field is recorded: pair(100, 12345) is the array [100, 12345], with
// amounts in hundredths.
QJsonArray pair(const QJsonValue& before, const QJsonValue& after)
{
    return QJsonArray{before, after};
}

} // namespace

TEST_F(AuditTrailTest, AnAddedRowIsRecordedOnceWithItsValuesAndWho)
{
    fill(1);
    const auto e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].tabela, "PROMGK");
    EXPECT_EQ(e[0].recno, 1);
    EXPECT_EQ(e[0].op, audit::Added);
    EXPECT_EQ(e[0].user, "AB");
    EXPECT_EQ(e[0].station, "POSTAJA1");
    EXPECT_EQ(e[0].dokument, "N1");
    // Text without its padding, amounts in hundredths, blank fields left out.
    EXPECT_EQ(e[0].polja.value("tekst").toString(), "VRSTICA");
    EXPECT_EQ(e[0].polja.value("debet").toInteger(), 100);
    EXPECT_EQ(e[0].polja.value("datum_nal").toString(), "2026-03-01");
    // The trail does hold the zero credit and the empty memo, as 0 and "" in the stored array; it
    // is named() that leaves them out.
    EXPECT_FALSE(e[0].polja.contains("kredit"));
    EXPECT_FALSE(e[0].polja.contains("opombe"));
}

TEST_F(AuditTrailTest, ALargeStoreRecordsEveryAddedRowOnceInTheOrderAdded)
{
    // Written several rows to a statement, entered by the trail several to a statement.
    Cursor c(*ws, "GK", "PROMGK");
    // With table buffering the hundred rows stay in memory until store(), which is what makes them
    // one large write instead of a hundred small ones.
    c.setBuffering(Buffering::Table);
    for (int zap = 1; zap <= 100; ++zap)
        c.appendRow(line(zap, zap % 2 ? "N1" : "N2", "VRSTICA"));
    ASSERT_TRUE(c.store().ok());
    const auto e = entries();
    ASSERT_EQ(e.size(), 100u);
    for (int zap = 1; zap <= 100; ++zap) {
        SCOPED_TRACE(zap);
        const Entry& entry = e[std::size_t(zap - 1)];
        EXPECT_EQ(entry.recno, zap);
        EXPECT_EQ(entry.op, audit::Added);
        EXPECT_EQ(entry.dokument, zap % 2 ? "N1" : "N2");
        EXPECT_EQ(entry.polja.value("debet").toInteger(), zap * 100);
        EXPECT_EQ(entry.user, "AB");
    }
}

TEST_F(AuditTrailTest, AChangeRecordsOnlyTheChangedFieldsBeforeAndAfter)
{
    fill(1);
    Cursor c(*ws, "GK", "PROMGK");
    ASSERT_TRUE(c.gotoRecord(1));
    c.setValue("tekst", Value("POPRAVEK"));
    c.setValue("tekst", Value("POPRAVEK")); // the same value again changes nothing
    // From here the settings wait for store(), so the two fields below reach the table as one
    // change and share one entry. The setting of tekst above was written at once, hence three
    // entries: the added row, tekst, and debet with sif_kon.
    c.setBuffering(Buffering::Row);
    c.setValue("debet", Decimal(12345, 2));
    c.setValue("sif_kon", Value("2200"));
    ASSERT_TRUE(c.store().ok());
    const auto e = entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].op, audit::Changed);
    EXPECT_EQ(e[1].polja, (QJsonObject{{"tekst", pair("VRSTICA", "POPRAVEK")}}));
    EXPECT_EQ(e[2].op, audit::Changed);
    // The debit goes from 1.00, given by line(1), to 123.45, so the pair is 100 and 12345.
    // QJsonObject compares by key, so the order of the fields in the stored text is not checked
    // here.
    EXPECT_EQ(e[2].polja, (QJsonObject{{"debet", pair(100, 12345)}, {"sif_kon", pair("1200", "2200")}}));
}

// The review and any reader of the trail get the same text from either storage.
TEST_F(AuditTrailTest, EntriesAreTheSameTextOnEveryStorage)
{
    fill(1);
    Cursor c(*ws, "GK", "PROMGK");
    ASSERT_TRUE(c.gotoRecord(1));
    c.setBuffering(Buffering::Row);
    c.setValue("debet", Decimal(12345, 2));
    c.setValue("tekst", Value(QStringLiteral("ČŽ \"a\\b\"")));
    ASSERT_TRUE(c.store().ok());
    Cursor d(*ws, "GK", "PROMGK");
    ASSERT_TRUE(d.gotoRecord(1));
    d.deleteRow();
    const auto e = entries();
    ASSERT_EQ(e.size(), 3u);
    // Compared as exact text, so spacing and number format count too: amounts are whole
    // hundredths, a false logical is 0, and an empty memo keeps its place as "".
    EXPECT_EQ(e[0].raw, QStringLiteral("[1,\"N1\",\"2026-03-01\",\"1200\",100,0,\"VRSTICA\",0,\"\"]"));
    EXPECT_EQ(e[1].raw, QStringLiteral("{\"debet\":[100,12345],\"tekst\":[\"VRSTICA\",\"ČŽ \\\"a\\\\b\\\"\"]}"));
    // The deletion mark records the whole row as it stood when marked, so it shows the debit and
    // text of the change before it, not those first entered.
    EXPECT_EQ(e[2].raw, QStringLiteral("[1,\"N1\",\"2026-03-01\",\"1200\",12345,0,\"ČŽ \\\"a\\\\b\\\"\",0,\"\"]"));
    const QDateTime cas = QDateTime::fromString(e[0].cas, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(cas.isValid()) << e[0].cas.toStdString();
    // The stamp has no time zone and is read as local time. The two minutes allow for a slow run,
    // while a stamp an hour or more off because of a zone would fail.
    EXPECT_LT(std::abs(cas.secsTo(QDateTime::currentDateTime())), 120);
}

// An added row's values are what SQLite's json_array() makes of them: text without its padding
// (a memo keeps its spaces), every character escaped as json_array escapes it.
TEST_F(AuditTrailTest, AnAddedRowsValuesAreWhatJsonArrayMakesOfThem)
{
    const QStringList texts{QStringLiteral("VRSTICA   "),
                            QStringLiteral("  ČŽš"),
                            QStringLiteral("\"a\\b\" /"),
                            QStringLiteral("tab\there"),
                            QStringLiteral("nova\nvrsta\r"),
                            QString(QChar(1)) + QChar(0x1f) + QChar(8) + QChar(12) + QChar(0x7f),
                            QString()};
    {
        Cursor c(*ws, "GK", "PROMGK");
        for (int i = 0; i < texts.size(); ++i) {
            QList<Value> row = line(i + 1, "N1", "");
            row[6] = Value(texts[i]);
            // The memo gets two more spaces than the text field, so that the two rules for
            // trailing spaces part: the first case has tekst recorded as "VRSTICA" and the memo
            // with all five of its spaces.
            row[8] = Value(texts[i] + QStringLiteral("  "));
            c.appendRow(row);
        }
    }
    const auto e = entries();
    ASSERT_EQ(e.size(), std::size_t(texts.size()));
    Connection sqlite(Storage::folders()); // json_array as SQLite has it, whatever the storage
    sqlite.attach(db.file(QStringLiteral("json.db")), QStringLiteral("J"), OpenMode::Create);
    for (int i = 0; i < texts.size(); ++i) {
        // The fixed values repeat what line() puts into the other fields and must change with it.
        // rtrim stands around the text field alone, because the memo is recorded with its trailing
        // spaces.
        Statement st = sqlite.prepare(
            QStringLiteral("SELECT json_array(?, 'N1', '2026-03-01', '1200', ?, 0, rtrim(?), 0, ?)"));
        st.bindInt(1, i + 1);
        st.bindInt(2, (i + 1) * 100);
        st.bindText(3, texts[i]);
        st.bindText(4, texts[i] + QStringLiteral("  "));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(e[std::size_t(i)].raw, st.columnText(0)) << i;
    }
}

// Who writes is asked at each write, not when the books were opened (the login comes after).
TEST_F(AuditTrailTest, TheUserLoggedInAfterTheBooksOpenedIsRecorded)
{
    fill(1);
    audit::setActor(QStringLiteral("CD"), QStringLiteral("POSTAJA2"));
    // Writes nothing, so the two entries expected below are the row of the first user and the row
    // appended after the change of user.
    fill(0);
    Cursor c(*ws, "GK", "PROMGK");
    c.appendRow(line(2, "N2", "DRUGI"));
    const auto e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].user, "AB");
    EXPECT_EQ(e[1].user, "CD");
    EXPECT_EQ(e[1].station, "POSTAJA2");
}

// A rolled-back transaction takes back what it told the storage; the suspension still holds after.
TEST_F(AuditTrailTest, ASuspensionOutlivesAWriteRolledBack)
{
    fill(1);
    {
        // The suspension is set outside the transaction that is rolled back and must still hold
        // for the append after it. Row 3 is therefore stored without an entry, and recording
        // resumes at the closing brace: of four appended rows, N1 and N4 have entries.
        audit::Suspended quiet(ws->connection());
        ws->atomically([&] {
            Cursor c(*ws, "GK", "PROMGK");
            c.appendRow(line(2, "N2", "ZAVRŽENA"));
            // Returning false makes atomically() roll the work back; returning true commits it.
            return false;
        });
        Cursor c(*ws, "GK", "PROMGK");
        c.appendRow(line(3, "N3", "TIHO"));
    }
    Cursor c(*ws, "GK", "PROMGK");
    c.appendRow(line(4, "N4", "SPET"));
    const auto e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].dokument, "N1");
    EXPECT_EQ(e[1].dokument, "N4");
}

TEST_F(AuditTrailTest, ASuspensionOutlivesAStatementThatFailed)
{
    fill(1);
    ws->atomically([&] {
        audit::Suspended quiet(ws->connection());
        Cursor c(*ws, "GK", "PROMGK");
        EXPECT_THROW(c.appendRow(line(1, "N1", "DVOJNIK")), DuplicateKeyError);
        c.appendRow(line(2, "N2", "TIHO"));
        return true;
    });
    const auto e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].dokument, "N1");
}

TEST_F(AuditTrailTest, MarkingDeletedAndPackingAwayAreTheirOwnOperations)
{
    fill(3);
    {
        Cursor c(*ws, "GK", "PROMGK");
        ASSERT_TRUE(c.gotoRecord(2));
        c.deleteRow();
    }
    tabletools::pack(*ws, "GK", "PROMGK");
    const auto e = entries();
    // Three added rows, the mark and the packing. Both of the last two carry record number 2, the
    // number the row had before packing closed the gap, so that an entry can be matched to the
    // earlier ones of the same row.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[3].op, audit::MarkedDeleted);
    EXPECT_EQ(e[3].recno, 2);
    EXPECT_EQ(e[3].polja.value("zap_st").toInteger(), 2);
    EXPECT_EQ(e[4].op, audit::PackedAway);
    EXPECT_EQ(e[4].recno, 2);
    EXPECT_EQ(e[4].polja.value("zap_st").toInteger(), 2);
    // Renumbering the rows that stay is no change of theirs.
}

TEST_F(AuditTrailTest, ARowTakenBackFromItsDeletionMarkShowsTheMarkChanged)
{
    fill(1);
    Cursor c(*ws, "GK", "PROMGK");
    ASSERT_TRUE(c.gotoRecord(1));
    c.deleteRow();
    ws->atomically([&] {
        ws->ensureWriting();
        // Cleared by SQL straight on the table. Setting the mark is recorded as an operation of
        // its own with the whole row, whereas clearing it counts as an ordinary change of the
        // field "_del" from 1 to 0.
        ws->connection().exec(QStringLiteral("UPDATE %1 SET \"_del\" = 0").arg(ws->connection().qualified("GK", "PROMGK")));
        return true;
    });
    const auto e = entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[2].op, audit::Changed);
    EXPECT_EQ(e[2].polja, (QJsonObject{{"_del", pair(1, 0)}}));
}

TEST_F(AuditTrailTest, RolledBackWorkLeavesNoEntry)
{
    ws->atomically([&] {
        fill(1);
        // Opens a level inside the running transaction. The rollback below takes back that level
        // with row 2 and its entry, while row 1, written before it, is committed with the outer
        // one.
        ws->begin();
        fill(0);
        {
            Cursor c(*ws, "GK", "PROMGK");
            c.appendRow(line(2, "N2", "ZAVRŽENA"));
        }
        ws->rollback();
        return true;
    });
    ws->atomically([&] {
        Cursor c(*ws, "GK", "PROMGK");
        c.appendRow(line(3, "N3", "TUDI ZAVRŽENA"));
        return false;
    });
    const auto e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].dokument, "N1");
}

TEST_F(AuditTrailTest, ARebuiltOrWidenedTableIsStillWatched)
{
    fill(1);
    tabletools::pack(*ws, "GK", "PROMGK");
    tabletools::addField(*ws, "GK", "PROMGK", FieldDef::C("sif_sm", 4));
    tabletools::changeWidth(*ws, "GK", "PROMGK", "tekst", 40);
    Cursor c(*ws, "GK", "PROMGK");
    ASSERT_TRUE(c.gotoRecord(1));
    c.setValue("sif_sm", Value("S1"));
    const auto e = entries();
    // The added row and the change of sif_sm: the packing, the added field and the new width leave
    // no entries themselves. The last change shows that the table is still watched after all
    // three, with the new field blank before it.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].polja, (QJsonObject{{"sif_sm", pair("", "S1")}}));
}

TEST_F(AuditTrailTest, AnotherConnectionsWritesAreCaughtAfterARebuild)
{
    // Opened before the packing, so this connection knew the table before it was rebuilt; its
    // later append must still be recorded.
    auto other = db.workspace(QStringLiteral("drugo okno"));
    tabletools::pack(*ws, "GK", "PROMGK");
    Cursor c(*other, "GK", "PROMGK");
    c.appendRow(line(1, "N9", "DRUGO OKNO"));
    const auto e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].dokument, "N9");
}

TEST_F(AuditTrailTest, SqlOfAToolIsCaughtLikeACursor)
{
    fill(2);
    ws->atomically([&] {
        ws->ensureWriting();
        Connection& c = ws->connection();
        c.exec(QStringLiteral("UPDATE %1 SET \"sif_kon\" = '9999      '").arg(c.qualified("GK", "PROMGK")));
        c.exec(QStringLiteral("DELETE FROM %1 WHERE \"zap_st\" = 1").arg(c.qualified("GK", "PROMGK")));
        return true;
    });
    const auto e = entries();
    // Two added rows, one change for each of the two rows the UPDATE touches, though it is a
    // single statement, and one removal. A row removed by DELETE is recorded as packed away, not
    // as marked deleted.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[2].op, audit::Changed);
    EXPECT_EQ(e[3].op, audit::Changed);
    EXPECT_EQ(e[4].op, audit::PackedAway);
}

TEST_F(AuditTrailTest, ATableFileAppendedIsRecordedRowByRow)
{
    fill(2);
    const QString file = db.file(QStringLiteral("lines.tbf"));
    writeTableFile(ws->connection(), "GK", "PROMGK", file);
    {
        Cursor c(*ws, "GK", "PROMGK");
        c.setOrder("zap_st");
        ASSERT_TRUE(c.seek({Value::integer(1)}));
        c.setValue("zap_st", Value::integer(11));
        ASSERT_TRUE(c.seek({Value::integer(2)}));
        c.setValue("zap_st", Value::integer(12));
    }
    EXPECT_EQ(appendFromTableFile(*ws, "GK", "PROMGK", file), 2);
    const auto e = entries();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[4].op, audit::Added);
    EXPECT_EQ(e[5].op, audit::Added);
}

TEST_F(AuditTrailTest, NothingOfTheProgramChangesTheTrail)
{
    fill(1);
    Connection& c = ws->connection();
    // The trail is attached under an alias of its own, found here by the part of the name it is
    // known to contain. The check that follows matters: with an empty alias the attempts below
    // would fail for a different reason.
    const QString trail = c.aliases().filter(QString::fromLatin1(audit::TrailAlias)).value(0);
    ASSERT_FALSE(trail.isEmpty());
    const QString table = c.qualified(trail, QStringLiteral("revizija_gk"));
    for (const char* sql : {"UPDATE %1 SET sif_up = 'XY'", "DELETE FROM %1",
                            "INSERT INTO %1 (tabela, recno, op, sif_up, postaja, cas, dokument, polja) "
                            "VALUES ('PROMGK', 1, 'D', 'XY', 'P', '2020-01-01 00:00:00', '', '{}')"})
        try {
            c.exec(QString::fromLatin1(sql).arg(table));
            ADD_FAILURE() << "changed the trail: " << sql;
        } catch (const SqlError& e) {
            // The exact message is compared, so that a statement refused for another cause, such
            // as a misspelt column, does not pass for the guard's refusal.
            EXPECT_EQ(e.message(), QStringLiteral("Revizijske sledi ni mogoče spreminjati.")) << sql;
        }
    // These come through the table tools, not plain SQL, and must be refused with the same message
    // whether they would rewrite the rows, the fields or just an index.
    const std::vector<std::function<void()>> tools{
        [&] { tabletools::pack(*ws, trail, "revizija_gk"); },
        [&] { tabletools::zap(*ws, trail, "revizija_gk"); },
        [&] { tabletools::reindex(*ws, trail, "revizija_gk"); },
        [&] { tabletools::addField(*ws, trail, "revizija_gk", FieldDef::C("x", 1)); },
        [&] { tabletools::changeWidth(*ws, trail, "revizija_gk", "sif_up", 2); },
        [&] { tabletools::dropTag(*ws, trail, "revizija_gk", "revizija_gk_dok"); },
    };
    for (const auto& tool : tools) {
        try {
            tool();
            ADD_FAILURE() << "a tool changed the trail";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Revizijske sledi ni mogoče spreminjati."));
        }
    }
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].user, "AB");
    // A refused forgery leaves the trail's own entries working.
    fill(0);
    Cursor cur(*ws, "GK", "PROMGK");
    cur.appendRow(line(2, "N2", "PO TEM"));
    EXPECT_EQ(entries().size(), 2u);
}

// The bulk append writes its entries in one statement after the rows; they must be the ones the
// triggers write for the same rows, text escaped, a row added already marked deleted and all.
TEST_F(AuditTrailTest, ABulkAppendRecordsWhatTheTriggersWould)
{
    {
        Cursor c(*ws, "GK", "PROMGK");
        c.appendRow(line(1, "N1", "VRSTICA"));
        c.appendRow(line(2, "N2", "ŠE \"ENA\" \\ TAB\t"));
        c.appendRow(line(3, "N3", "ZBRISANA"));
        ASSERT_TRUE(c.gotoRecord(3));
        c.deleteRow();
    }
    Connection& conn = ws->connection();
    const QString table = conn.qualified("GK", "PROMGK");
    const auto copy = [&](int offset) {
        conn.exec(QStringLiteral("INSERT INTO %1 (\"_del\", zap_st, sif_nal, datum_nal, sif_kon, debet, kredit, tekst, "
                                 "zaprta, opombe) SELECT \"_del\", zap_st + %2, sif_nal, datum_nal, sif_kon, debet, "
                                 "kredit, tekst, zaprta, opombe FROM %1 WHERE \"_recno\" <= 3 ORDER BY \"_recno\"")
                      .arg(table)
                      .arg(offset));
    };
    const auto written = [&](const std::function<void()>& write) {
        ws->atomically([&] {
            ws->ensureWriting();
            write();
            return true;
        });
    };
    written([&] { copy(10); });
    // Seven entries: three rows added, one marked and three copied. The last three are the pattern
    // that the bulk entries are held against.
    const std::size_t byTriggers = entries().size();
    written([&] { audit::appendRecorded(conn, "GK", "PROMGK", [&] { copy(20); }); });
    const auto e = entries();
    ASSERT_EQ(e.size(), byTriggers + 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const Entry& trigger = e[byTriggers - 3 + i];
        const Entry& bulk = e[byTriggers + i];
        // The bulk copies follow the trigger copies directly, so each record number is three
        // higher; the line numbers differ by 20 - 10.
        EXPECT_EQ(bulk.recno, trigger.recno + 3);
        EXPECT_EQ(bulk.polja.value("zap_st").toInteger(), trigger.polja.value("zap_st").toInteger() + 10);
        for (const auto& [a, b] : {std::pair{bulk.tabela, trigger.tabela}, {bulk.op, trigger.op},
                                   {bulk.user, trigger.user}, {bulk.station, trigger.station},
                                   {bulk.dokument, trigger.dokument},
                                   {bulk.raw.section(u',', 1), trigger.raw.section(u',', 1)}})
            EXPECT_EQ(a, b) << i;
    }
    // A row inserted with its mark already set has one entry, for the mark, and none for being
    // added.
    EXPECT_EQ(e.back().op, audit::MarkedDeleted);
    EXPECT_EQ(e[byTriggers + 1].polja.value("tekst").toString(), "ŠE \"ENA\" \\ TAB\t");

    // Quiet while the trail is suspended, and nothing left by a write rolled back.
    {
        audit::Suspended quiet(conn);
        written([&] { audit::appendRecorded(conn, "GK", "PROMGK", [&] { copy(30); }); });
    }
    ws->atomically([&] {
        ws->ensureWriting();
        audit::appendRecorded(conn, "GK", "PROMGK", [&] { copy(40); });
        return false;
    });
    EXPECT_EQ(entries().size(), byTriggers + 3);
}

// The bulk append takes the insert trigger away while it runs: it must record again after an
// append that succeeded, one that failed in a transaction that goes on, and one rolled back.
TEST_F(AuditTrailTest, TheTriggersRecordAgainAfterABulkAppendWhateverBecameOfIt)
{
    if (gk::test::onServer())
        GTEST_SKIP() << "a server's triggers are its own and stay in place";
    Connection& conn = ws->connection();
    const QString table = conn.qualified("GK", "PROMGK");
    int copies = 0;
    const auto copyFirst = [&] {
        conn.exec(QStringLiteral("INSERT INTO %1 (zap_st, sif_nal, datum_nal, sif_kon, debet, kredit, tekst, zaprta, "
                                 "opombe) SELECT zap_st + %2, sif_nal, datum_nal, sif_kon, debet, kredit, tekst, zaprta, "
                                 "opombe FROM %1 WHERE \"_recno\" = 1")
                      .arg(table)
                      .arg(100 * ++copies));
    };
    // Counts the rows in the table itself, so that a row left behind without an entry shows as a
    // difference from the trail.
    const auto rows = [&] {
        Statement st = conn.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        st.step();
        return st.columnInt(0);
    };
    Cursor c(*ws, "GK", "PROMGK");
    c.appendRow(line(1, "N1", "PRVA"));
    ws->atomically([&] {
        ws->ensureWriting();
        audit::appendRecorded(conn, "GK", "PROMGK", copyFirst);
        c.appendRow(line(2, "N2", "PO USPELEM"));
        return true;
    });
    // The first row, its bulk copy and row 2. Row 2 is written in the same transaction, right
    // after the append, so the trigger must be back before the commit.
    EXPECT_EQ(entries().size(), 3u);
    ws->atomically([&] {
        ws->ensureWriting();
        EXPECT_THROW(audit::appendRecorded(conn, "GK", "PROMGK",
                                           [&] {
                                               copyFirst();
                                               // Thrown after the row was inserted, and caught
                                               // while the outer transaction goes on. The inserted
                                               // row must go, yet row 3 after it must be stored and
                                               // recorded: rows 1, 101, 2 and 3, with four entries.
                                               throw EngineError(QStringLiteral("prekinjeno"));
                                           }),
                     EngineError);
        c.appendRow(line(3, "N3", "PO NEUSPELEM"));
        return true;
    });
    EXPECT_EQ(rows(), 4) << "the failed append's row went back with the drop";
    EXPECT_EQ(entries().size(), 4u);
    ws->atomically([&] {
        ws->ensureWriting();
        audit::appendRecorded(conn, "GK", "PROMGK", copyFirst);
        return false;
    });
    // The append before it was undone by the rollback of the whole transaction, not by an error.
    // This row must still get its entry, which makes five rows and five entries.
    c.appendRow(line(4, "N4", "PO PREKLICANEM"));
    EXPECT_EQ(rows(), 5);
    const auto e = entries();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e.back().dokument, "N4");
    EXPECT_EQ(e.back().op, audit::Added);
}

// The bulk setting of a field writes its entries in one statement, not by the trigger; they
// must be the trigger's for the same change of the same rows, and the rows must hold what a
// cursor stores. Two books filled alike: one changed by a cursor, the other in bulk.
TEST_F(AuditTrailTest, ASettingOfManyRowsRecordsWhatTheTriggersWould)
{
    struct Case {
        const char* field;
        Value value;
        std::vector<std::int64_t> recnos;
    };
    const std::vector<Case> cases{
        {"zaprta", Value(true), {1, 2, 3, 5}}, // 3 is closed already: neither changed nor recorded
        {"tekst", Value(QStringLiteral("ŠE \"ENA\" \\ TAB\t")), {2, 3, 4}},
        {"debet", Decimal(98765, 2), {6}},
        {"datum_nal", Value(QDate(2026, 12, 31)), {1, 6, 9}}, // there is no row 9
        {"opombe", Value(QStringLiteral("memo  ")), {4}},
        // Out of order and twice: each row once, its entry in the order of the numbers.
        {"tekst", Value(QStringLiteral("ZNOVA")), {5, 1, 5}},
    };
    TestDb other;
    std::unique_ptr<Workspace> bulk = other.workspace();
    for (Workspace* w : {ws.get(), bulk.get()}) {
        Cursor c(*w, "GK", "PROMGK");
        for (int i = 1; i <= 6; ++i)
            c.appendRow(line(i, i % 2 ? "N1" : "N2", "VRSTICA"));
        ASSERT_TRUE(c.gotoRecord(3));
        c.setValue("zaprta", Value(true));
    }
    // Seven in each book: six rows added and row 3 closed. The comparison starts after these.
    const std::size_t before = entries().size();
    ASSERT_EQ(entriesOf(other).size(), before);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        Cursor c(*ws, "GK", "PROMGK");
        std::vector<std::int64_t> ascending = k.recnos;
        // The cursor side does by hand what the bulk call must do by itself: for {5, 1, 5} it
        // visits 1 and then 5, once each. Record 9 is passed over because gotoRecord() fails.
        std::sort(ascending.begin(), ascending.end());
        ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
        for (std::int64_t recno : ascending)
            if (c.gotoRecord(recno))
                c.setValue(k.field, k.value);
        bulk->atomically([&] {
            bulk->ensureWriting();
            audit::setRecorded(bulk->connection(), "GK", "PROMGK", k.recnos, k.field, k.value);
            return true;
        });
    }
    const auto byCursor = entries();
    const auto inBulk = entriesOf(other);
    // The terms are the changes of each case in turn: three of the four rows to close, since row 3
    // already is, three texts, one debit, two dates without row 9, one memo, and two texts from
    // three numbers. That is 12 on top of 7, so 19.
    ASSERT_EQ(byCursor.size(), before + 3 + 3 + 1 + 2 + 1 + 2);
    ASSERT_EQ(inBulk.size(), byCursor.size());
    for (std::size_t i = before; i < inBulk.size(); ++i) {
        SCOPED_TRACE(i);
        const Entry& a = byCursor[i];
        const Entry& b = inBulk[i];
        EXPECT_EQ(b.op, audit::Changed);
        // The time is left out of the comparison, as the two books are written one after the other
        // and may fall in different seconds.
        for (const auto& [x, y] : {std::pair{a.tabela, b.tabela}, {a.op, b.op}, {a.user, b.user},
                                   {a.station, b.station}, {a.dokument, b.dokument}, {a.raw, b.raw}})
            EXPECT_EQ(x, y);
        EXPECT_EQ(a.recno, b.recno);
    }
    const auto stored = [](Workspace& w) {
        Statement st = w.connection().prepare(
            QStringLiteral("SELECT * FROM %1 ORDER BY \"_recno\"").arg(w.connection().qualified("GK", "PROMGK")));
        QStringList rows;
        while (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                rows << st.columnText(i) + (st.columnIsInteger(i) ? QStringLiteral("#") : QString());
        return rows;
    };
    EXPECT_EQ(stored(*bulk), stored(*ws));

    // Quiet while the trail is suspended, nothing left by a write rolled back, and never the
    // field an entry is named by.
    const std::size_t done = inBulk.size();
    {
        audit::Suspended quiet(bulk->connection());
        bulk->atomically([&] {
            bulk->ensureWriting();
            audit::setRecorded(bulk->connection(), "GK", "PROMGK", {1}, "tekst", Value("TIHO"));
            return true;
        });
    }
    bulk->atomically([&] {
        bulk->ensureWriting();
        audit::setRecorded(bulk->connection(), "GK", "PROMGK", {2}, "tekst", Value("ZAVRŽENO"));
        return false;
    });
    // The entries take their dokument from sif_nal, so setting it in bulk is refused with an error
    // and leaves no entry.
    EXPECT_THROW(audit::setRecorded(bulk->connection(), "GK", "PROMGK", {1}, "sif_nal", Value("N9")), EngineError);
    EXPECT_EQ(entriesOf(other).size(), done);
    Cursor check(*bulk, "GK", "PROMGK");
    ASSERT_TRUE(check.gotoRecord(1));
    // The suspended change was stored even though it was not recorded: suspension silences the
    // trail, not the write.
    EXPECT_EQ(check.value("tekst").toText().trimmed(), "TIHO");
    ASSERT_TRUE(check.gotoRecord(2));
    // Row 2 keeps the text of the second case, since the later setting was rolled back. trimmed()
    // also takes the tab at its end, which is why the expected text stops before it.
    EXPECT_EQ(check.value("tekst").toText().trimmed(), "ŠE \"ENA\" \\ TAB");
    // The row triggers, taken away for the change, are back.
    check.setValue("tekst", Value("ZA NJIM"));
    EXPECT_EQ(entriesOf(other).size(), done + 1);
}

TEST_F(AuditTrailTest, ASummaryStandsForAWholeOperation)
{
    {
        audit::Suspended quiet(ws->connection());
        fill(3);
        // Written while the trail is suspended and still recorded: the three rows leave no entries
        // of their own and this one stands for them. The row appended after the scope is recorded
        // as usual.
        audit::recordSummary(ws->connection(), "GK", "PROMGK", QStringLiteral("Prenos v novo leto: 3 vrstice"));
    }
    fill(0);
    Cursor c(*ws, "GK", "PROMGK");
    c.appendRow(line(9, "N9", "PO PRENOSU"));
    const auto e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].op, audit::Summary);
    EXPECT_EQ(e[1].op, audit::Added);
}

TEST_F(AuditTrailTest, AReadOnlyLedgerIsOpenedWithoutATrail)
{
    fill(1);
    Workspace viewer(QStringLiteral("arhiv"));
    viewer.attach(db.path, QStringLiteral("GK"), OpenMode::ReadOnly);
    // Opening read-only attaches no trail, although the ledger already has one from the row
    // written above.
    EXPECT_TRUE(viewer.connection().aliases().filter(QString::fromLatin1(audit::TrailAlias)).isEmpty());
}

// Eight workstations at once, each adding and changing rows and rolling a level back: every
// change has exactly one entry, by its own user and workstation, and nothing rolled back has any.
TEST_F(AuditTrailTest, EightWorkstationsLeaveExactlyOneEntryPerChange)
{
    constexpr int Stations = 8;
    constexpr int Rounds = 25;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int s = 1; s <= Stations; ++s) {
        children.push_back(std::make_unique<ChildProcess>(
            GK_ENGINE_CHILD, QStringList{"audit-writes", db.path, QString::number(s), QString::number(Rounds)}));
        // Each child reports when it is ready and then waits. "go" is sent after all eight have
        // reported, so that they write at the same time and not one after another as they start.
        ASSERT_EQ(children.back()->line(), std::optional<std::string>("ready"));
    }
    for (auto& child : children)
        ASSERT_TRUE(child->send("go"));
    for (auto& child : children) {
        EXPECT_EQ(child->line(60000), std::optional<std::string>("done"));
        EXPECT_EQ(child->wait(60000), std::optional<int>(0));
    }
    const auto e = entries();
    ASSERT_EQ(e.size(), std::size_t(Stations * Rounds * 2));
    std::map<std::pair<std::int64_t, QString>, int> perChange;
    for (const Entry& x : e) {
        // The document is one character followed by the station's number, so the entry itself
        // tells which user and station it must carry.
        const int station = x.dokument.mid(1).toInt();
        EXPECT_EQ(x.user, QStringLiteral("U%1").arg(station));
        EXPECT_EQ(x.station, QStringLiteral("P%1").arg(station));
        ++perChange[{x.recno, x.op}];
        // The remainder tells kept rows from undone ones: an added row whose line number has 5000
        // or more in its last four digits belongs to a level that was rolled back.
        if (x.op == QLatin1String(audit::Added))
            EXPECT_LT(x.polja.value("zap_st").toInteger() % 10000, 5000) << "a rolled-back row has an entry";
        else
            EXPECT_EQ(x.polja.value("tekst").toArray().at(1).toString(), "spremenjeno");
    }
    // The total alone would miss one lost entry made up for by a double one. With 8 * 25 * 2 = 400
    // entries and 400 different pairs of record and operation, each change has exactly one.
    EXPECT_EQ(perChange.size(), std::size_t(Stations * Rounds * 2));
    for (const auto& [key, n] : perChange)
        EXPECT_EQ(n, 1) << key.first << " " << key.second.toStdString();
}

// A trail made when the server's guard looked at every row gets the guard of a statement when
// its ledger is opened, and is guarded and written as before.
TEST_F(AuditTrailTest, AnOlderTrailOnTheServerGetsTheGuardOfAStatement)
{
    if (!gk::test::onServer())
        GTEST_SKIP() << "the server's guard of the trail";
    fill(1);
    // Looked up at each call and not kept, because the workspace is replaced further down and the
    // names must come from the current connection.
    const auto trail = [this] {
        Connection& c = ws->connection();
        const QString alias = c.aliases().filter(QString::fromLatin1(audit::TrailAlias)).value(0);
        return std::pair{c.qualified(alias, QStringLiteral("revizija_gk")), c.schemaOf(alias)};
    };
    const auto guardOfARow = [&] {
        // The lowest bit of tgtype is set for a trigger that fires for each row and clear for one
        // that fires for each statement. The result is 1 or 0, and -1 when the trail has no such
        // trigger, so a missing guard does not pass as the right kind.
        Statement st = ws->connection().prepare(QStringLiteral(
            "SELECT tgtype & 1 FROM pg_trigger WHERE tgrelid = to_regclass(?) AND tgname = 'gk_sled_varuh'"));
        st.bindText(1, trail().first.toLower());
        return st.step() ? int(st.columnInt(0)) : -1;
    };
    EXPECT_EQ(guardOfARow(), 0);
    // Puts the row guard in place of the statement guard to stand for an older trail; the check
    // after it makes sure that the replacement took effect before the ledger is opened again.
    ws->connection().exec(QStringLiteral("CREATE OR REPLACE TRIGGER gk_sled_varuh BEFORE INSERT OR UPDATE OR DELETE "
                                         "ON %1 FOR EACH ROW EXECUTE FUNCTION %2.gk_sled_varuh()")
                              .arg(trail().first, trail().second));
    ASSERT_EQ(guardOfARow(), 1);
    // Opening the ledger again is the step that replaces the guard. What follows shows that the
    // new guard lets the trail's own entry through and still refuses a DELETE sent straight to it.
    ws = db.workspace();
    EXPECT_EQ(guardOfARow(), 0);
    Cursor lines(*ws, "GK", "PROMGK");
    lines.appendRow(line(2, "N2", "DRUGA"));
    const auto e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].dokument, QStringLiteral("N2"));
    EXPECT_THROW(ws->connection().exec(QStringLiteral("DELETE FROM %1").arg(trail().first)), SqlError);
}
