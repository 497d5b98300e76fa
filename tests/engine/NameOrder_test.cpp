/*
 * Tests a tag that sorts and finds names by the alphabet, with Č, Š and Ž following C, S and Z.
 * The fixture gives each test a database with an empty NAMES table; the tests fill a table through
 * a Cursor, set the order to naz and compare walks or seeks with the expected names. Some also
 * write to the file through foreignSql, behind the engine's back, and check that missing or
 * outdated keys are put right on opening, searching or reindexing. The last test bounds the work a
 * seek may cost.
 */
#include "engine/Error.h"
#include "engine/NameKeys.h"
#include "engine/TableTools.h"
#include "TestDb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

TableDef namesDef()
{
    // The last list of the naz tag names the fields sorted by name; the sif tag has none and keeps
    // its plain order.
    return {QStringLiteral("NAMES"),
            {FieldDef::C(QStringLiteral("sif"), 4), FieldDef::C(QStringLiteral("naz"), 30)},
            {{QStringLiteral("sif"), {QStringLiteral("sif")}, true},
             {QStringLiteral("naz"), {QStringLiteral("naz")}, false, {QStringLiteral("naz")}}}};
}

// Another program: the plain SQLite library on the file, knowing nothing of sort keys.
void foreignSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // Opened without the create flag, so a wrong path fails here instead of making an empty file.
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// VM steps of every statement the connection finishes, so a test sees a scan as a number.
int countSteps(unsigned, void* total, void* stmt, void*)
{
    *static_cast<long*>(total) += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 1);
    // The final 1 in the call above resets the statement's counter, so a statement run again adds
    // only its new steps.
    return 0;
}

struct NameOrderTest : ::testing::Test {
    TestDb db;
    // Declared after db, so it is destroyed first and the workspace is gone before its database.
    std::unique_ptr<Workspace> ws;

    void SetUp() override
    {
        ws = db.workspace();
        createTable(ws->connection(), "GK", namesDef());
    }

    void add(Cursor& c, const QStringList& names)
    {
        // Codes go on from the row count: in an empty table the first name gets 1, so a code is
        // the name's place in the list passed in.
        int code = static_cast<int>(c.recordCount());
        for (const QString& n : names)
            c.appendRow({Value(QString::number(++code)), Value(n)});
    }

    static QStringList walk(Cursor& c)
    {
        QStringList seen;
        for (bool ok = c.first(); ok; ok = c.next())
            seen << c.text("naz").trimmed();
        return seen;
    }
    static QStringList walkBack(Cursor& c)
    {
        // Prepending turns the backward walk round, so both directions can be compared with the
        // same list.
        QStringList seen;
        for (bool ok = c.last(); ok; ok = c.previous())
            seen.prepend(c.text("naz").trimmed());
        return seen;
    }
};

const QStringList Shuffled{"TONE", "ŠOLA", "DOM", "ČEBELARSTVO", "ŽABA", "SONČEK", "CVET", "ZEBRA", "Cvetka"};
// Plain code point order would put Č, Š and Ž after ZEBRA. CVET precedes Cvetka because it is the
// shorter of two names with the same beginning.
const QStringList Sorted{"CVET", "Cvetka", "ČEBELARSTVO", "DOM", "SONČEK", "ŠOLA", "TONE", "ZEBRA", "ŽABA"};

} // namespace

TEST_F(NameOrderTest, aNameTagOrdersTheAlphabetBothWays)
{
    Cursor c(*ws, "GK", "NAMES");
    add(c, Shuffled);
    c.setOrder("naz");
    EXPECT_EQ(walk(c), Sorted);
    EXPECT_EQ(walkBack(c), Sorted);
    // The stored definition says the tag is by name.
    const TableDef stored = ws->connection().tableDef("GK", "NAMES");
    // Must stop the test on a missing tag, since the next lines dereference it.
    ASSERT_TRUE(stored.tag("naz"));
    EXPECT_EQ(stored.tag("naz")->fields, QStringList{"naz"});
    EXPECT_TRUE(stored.tag("naz")->isByName("naz"));
    EXPECT_EQ(stored.fields.size(), 2); // the key column is the engine's own
}

TEST_F(NameOrderTest, aPrefixSeekFindsByTheLettersWhateverTheirCase)
{
    Cursor c(*ws, "GK", "NAMES");
    add(c, Shuffled);
    c.setOrder("naz");
    EXPECT_TRUE(c.seekPrefix("Č"));
    EXPECT_EQ(c.text("naz").trimmed(), "ČEBELARSTVO");
    EXPECT_TRUE(c.seekPrefix("če"));
    EXPECT_EQ(c.text("naz").trimmed(), "ČEBELARSTVO");
    EXPECT_TRUE(c.seekPrefix("cvetk"));
    EXPECT_EQ(c.text("naz").trimmed(), "Cvetka");
    EXPECT_TRUE(c.seekPrefix("š"));
    EXPECT_EQ(c.text("naz").trimmed(), "ŠOLA");
    // No name begins so: the cursor rests on the one that follows.
    EXPECT_FALSE(c.seekPrefix("SZ"));
    // SZ sorts after SONČEK, as Z follows O, and Š comes after every S, so ŠOLA is next.
    EXPECT_EQ(c.text("naz").trimmed(), "ŠOLA");
    EXPECT_TRUE(c.seek({Value("SONČEK")}));
    // SONČEK is the sixth name in Shuffled.
    EXPECT_EQ(c.text("sif").trimmed(), "6");
    // Unlike seekPrefix, seek wants the whole value, so the beginning of SONČEK is not a match.
    EXPECT_FALSE(c.seek({Value("SONČE")}));
}

TEST_F(NameOrderTest, writesKeepTheKeySoARenamedRowMovesToItsPlace)
{
    Cursor c(*ws, "GK", "NAMES");
    add(c, Shuffled);
    c.setOrder("naz");
    ASSERT_TRUE(c.seekPrefix("TONE"));
    c.setValue("naz", "ČMRLJ"); // unbuffered
    EXPECT_EQ(walk(c), (QStringList{"CVET", "Cvetka", "ČEBELARSTVO", "ČMRLJ", "DOM", "SONČEK", "ŠOLA", "ZEBRA", "ŽABA"}));

    c.setBuffering(Buffering::Table);
    c.appendRow({Value("99"), Value("ĐURO")});
    // A buffered row takes its place before it is stored, and keeps it after.
    EXPECT_EQ(walk(c), (QStringList{"CVET", "Cvetka", "ČEBELARSTVO", "ČMRLJ", "DOM", "ĐURO", "SONČEK", "ŠOLA", "ZEBRA",
                                    "ŽABA"}));
    ASSERT_TRUE(c.seekPrefix("ZEBRA"));
    c.setValue("naz", "ALFA");
    ASSERT_TRUE(c.store().ok());
    // A second cursor shows what store() wrote, apart from what c had buffered.
    Cursor fresh(*ws, "GK", "NAMES");
    fresh.setOrder("naz");
    EXPECT_EQ(walk(fresh), (QStringList{"ALFA", "CVET", "Cvetka", "ČEBELARSTVO", "ČMRLJ", "DOM", "ĐURO", "SONČEK", "ŠOLA",
                                        "ŽABA"}));
}

TEST_F(NameOrderTest, rowsAnotherProgramWritesTakeTheirPlaceWhenTheTableIsOpened)
{
    GK_FOLDERS_ONLY("another program writes the SQLite file");
    {
        Cursor c(*ws, "GK", "NAMES");
        add(c, Shuffled);
    }
    // The cursor's block has ended, so nothing uses the workspace when it closes. Opening it again
    // below is what brings the keys up to date.
    ws.reset();
    // Another program inserts without a key (the file takes it: no collation of ours is
    // needed) and renames a row, leaving its old key.
    foreignSql(db.path, "INSERT INTO NAMES (sif, naz) VALUES ('50', 'ČAJNICA'); "
                        "UPDATE NAMES SET naz = 'BOR' WHERE trim(sif) = '1'");
    ws = db.workspace();
    Cursor c(*ws, "GK", "NAMES");
    c.setOrder("naz");
    // BOR was TONE, code 1; with its old key it would still stand between ŠOLA and ZEBRA.
    EXPECT_EQ(walk(c), (QStringList{"BOR", "CVET", "Cvetka", "ČAJNICA", "ČEBELARSTVO", "DOM", "SONČEK", "ŠOLA", "ZEBRA",
                                    "ŽABA"}));
    EXPECT_TRUE(c.seekPrefix("č"));
    EXPECT_EQ(c.text("naz").trimmed(), "ČAJNICA");

    // A row added while the table is open is found by the next search.
    ws->connection().releaseRead(); // as the event loop does between two keystrokes
    foreignSql(db.path, "INSERT INTO NAMES (sif, naz) VALUES ('51', 'ČADEŽ')");
    EXPECT_TRUE(c.seekPrefix("Č"));
    EXPECT_EQ(c.text("naz").trimmed(), "ČADEŽ");
    // Finding the row is not enough: the search must also have left no row in the file without a
    // key.
    Statement missing = ws->connection().prepare("SELECT count(*) FROM NAMES WHERE _sk_naz IS NULL");
    missing.step();
    EXPECT_EQ(missing.columnInt(0), 0);
}

TEST_F(NameOrderTest, packingWideningAndReindexKeepTheOrderAndTheTrigger)
{
    GK_FOLDERS_ONLY("another program writes the SQLite file");
    {
        Cursor c(*ws, "GK", "NAMES");
        add(c, Shuffled);
        // Record 1 is TONE, the first name added, so it is absent from the final list.
        ASSERT_TRUE(c.gotoRecord(1));
        c.deleteRow();
    }
    tabletools::pack(*ws, "GK", "NAMES");
    tabletools::changeWidth(*ws, "GK", "NAMES", "naz", 4); // cuts the names: the keys follow
    foreignSql(db.path, "UPDATE NAMES SET naz = 'AAAA' WHERE trim(sif) = '2'"); // ŠOLA
    tabletools::reindex(*ws, "GK", "NAMES");
    Cursor c(*ws, "GK", "NAMES");
    c.setOrder("naz");
    // Cut to four letters, Cvetka and CVET differ only in case, and Cvet now comes first though it
    // was added later.
    EXPECT_EQ(walk(c), (QStringList{"AAAA", "Cvet", "CVET", "ČEBE", "DOM", "SONČ", "ZEBR", "ŽABA"}));
}

TEST_F(NameOrderTest, aNameTagAddedLaterComputesItsKeys)
{
    TableDef def = namesDef();
    def.name = "PLAIN";
    // Keeps only the sif tag, so the rows are stored before any name key exists and addTag has to
    // compute them all.
    def.tags = {def.tags[0]};
    createTable(ws->connection(), "GK", def);
    {
        Cursor c(*ws, "GK", "PLAIN");
        add(c, Shuffled);
    }
    tabletools::addTag(*ws, "GK", "PLAIN", {"naz", {"naz"}, false, {"naz"}});
    Cursor c(*ws, "GK", "PLAIN");
    c.setOrder("naz");
    EXPECT_EQ(walk(c), Sorted);
    EXPECT_THROW(tabletools::addTag(*ws, "GK", "PLAIN", {"bad", {"sif"}, false, {"nothing"}}), EngineError);
}

TEST_F(NameOrderTest, aPrefixSeekAmongManyNamesSeeksTheIndex)
{
    GK_FOLDERS_ONLY("counts the steps of SQLite's statements");
    Cursor c(*ws, "GK", "NAMES");
    ws->atomically([&] {
        for (int i = 0; i < 3000; ++i)
            c.appendRow({Value(QString::number(i)), Value(QStringLiteral("SONČEK %1").arg(i, 4, 10, QChar(u'0')))});
        // Added last, so a scan in record order would pass 3000 rows before reaching it.
        c.appendRow({Value("X1"), Value("ČEBELARSTVO")});
        return true;
    });
    c.setOrder("naz");
    long steps = 0;
    // Tracing starts after the filling, so only the two seeks are counted.
    sqlite3_trace_v2(ws->connection().handle(), SQLITE_TRACE_PROFILE, countSteps, &steps);
    EXPECT_TRUE(c.seekPrefix("Č"));
    EXPECT_TRUE(c.seekPrefix("SONČEK 2999"));
    sqlite3_trace_v2(ws->connection().handle(), 0, nullptr, nullptr);
    EXPECT_EQ(c.text("sif").trimmed(), "2999");
    EXPECT_GT(steps, 0); // the statements were seen
    // Reading through the 3001 rows would take at least one step for each, far above this limit.
    EXPECT_LT(steps, 300) << "a prefix seek walked the table";
}
