/*
 * Checks cursor navigation, seeking, filtering, relations and value storage against a real PROMGK
 * table. The fixture supplies a database and a workspace on it, and a test usually opens a cursor,
 * fills it with five known rows and compares the zap_st numbers met on a walk with the expected
 * order. Rows are told apart by zap_st, so a wrong order or a missing row shows directly in the
 * list. The last test needs no table and decodes date text through a bare statement.
 */
#include "engine/Error.h"
#include "TestDb.h"

#include <gtest/gtest.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

// Values stand in the table's field order, so the position decides the field: zap_st, sif_nal,
// datum_nal, sif_kon, debet, kredit, tekst, zaprta, opombe. Amounts are given in cents, so 1000
// means 10.00.
QList<Value> line(int zap, const char* nal, const char* kon, std::int64_t debetCents, const char* tekst = "")
{
    // zap % 28 + 1 stays within 1 to 28, so any non-negative number gives a valid January day; 28
    // itself gives the 1st.
    return {Value::integer(zap),   Value(nal), Value(QDate(2026, 1, zap % 28 + 1)), Value(kon),
            Decimal(debetCents, 2), Decimal(0, 2), Value(tekst), Value(false), Value("")};
}

struct CursorTest : ::testing::Test {
    // Declared before ws because ws is initialised from it; members are destroyed in reverse, so
    // the workspace is gone before its database.
    TestDb db;
    std::unique_ptr<Workspace> ws = db.workspace();

    // Account 2200 appears in rows 1, 3 and 5 so that ties can be tested, and the accounts are out
    // of order so that a sorted walk differs from the stored one.
    void fill(Cursor& c)
    {
        c.appendRow(line(1, "N1", "2200", 1000));
        c.appendRow(line(2, "N1", "1200", 2000));
        c.appendRow(line(3, "N2", "2200", 3000));
        c.appendRow(line(4, "N2", "1000", 4000));
        c.appendRow(line(5, "N3", "2200", 5000));
    }

    // Moves the cursor it is given and leaves it past the last row, so a test that needs a
    // position must set it again afterwards.
    static QList<int> walk(Cursor& c)
    {
        QList<int> seen;
        for (bool ok = c.first(); ok; ok = c.next())
            seen << int(c.value("zap_st").toInteger());
        return seen;
    }
    static QList<int> walkBack(Cursor& c)
    {
        QList<int> seen;
        for (bool ok = c.last(); ok; ok = c.previous())
            seen << int(c.value("zap_st").toInteger());
        return seen;
    }
};

} // namespace

TEST_F(CursorTest, TagOrderKeepsStoredOrderForEqualKeys)
{
    Cursor c(*ws, "GK", "PROMGK");
    fill(c);
    EXPECT_EQ(walk(c), (QList<int>{1, 2, 3, 4, 5}));
    c.setOrder("sif_kon");
    // Keys sort as 1000 (row 4), 1200 (row 2), then 2200, where rows 1, 3 and 5 stay in record
    // order. Walking back must give the exact reverse, ties included.
    EXPECT_EQ(walk(c), (QList<int>{4, 2, 1, 3, 5}));
    EXPECT_EQ(walkBack(c), (QList<int>{5, 3, 1, 2, 4}));
}

TEST_F(CursorTest, EndsOfTheTable)
{
    Cursor c(*ws, "GK", "PROMGK");
    // An empty table is at both ends at once, and a failed first() still leaves the cursor
    // readable: a character field gives blanks to its full width of ten.
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(c.bof());
    EXPECT_FALSE(c.first());
    EXPECT_EQ(c.text("sif_kon"), QStringLiteral("          ")); // a blank read at the end
    fill(c);
    c.setOrder("sif_nal");
    ASSERT_TRUE(c.last());
    EXPECT_FALSE(c.next());
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(c.previous()); // from the end back to the last row
    EXPECT_EQ(c.value("zap_st").toInteger(), 5);
    ASSERT_TRUE(c.first());
    // Stepping back from the first row sets bof, and next() then returns to row 1 rather than
    // skipping to row 2.
    EXPECT_FALSE(c.previous());
    EXPECT_TRUE(c.bof());
    EXPECT_TRUE(c.next());
    EXPECT_EQ(c.value("zap_st").toInteger(), 1);
}

TEST_F(CursorTest, DeletedRowsAreHiddenButCounted)
{
    Cursor c(*ws, "GK", "PROMGK");
    fill(c);
    ASSERT_TRUE(c.gotoRecord(2));
    c.deleteRow();
    ASSERT_TRUE(c.gotoRecord(5));
    c.deleteRow();
    EXPECT_EQ(walk(c), (QList<int>{1, 3, 4}));
    EXPECT_EQ(c.count(), 3);
    // Rows 1, 3 and 4 remain: 1000 + 3000 + 4000 cents is 80.00.
    EXPECT_EQ(c.sum("debet"), Decimal(8000, 2));
    EXPECT_EQ(c.recordCount(), 5); // record numbers count the marked rows
    EXPECT_FALSE(c.gotoRecord(2));
    c.setOrder("sif_kon");
    // Row 2 was the one row with account 1200, so a seek must not land on it once it is deleted.
    EXPECT_FALSE(c.seek({Value("1200")}));
    c.appendRow(line(6, "N4", "9999", 1));
    // Numbering goes on after the highest record, deleted or not: three rows are visible, yet the
    // new one is number 6.
    EXPECT_EQ(c.recno(), 6);
}

TEST_F(CursorTest, SeekFindsExactKeyOrRestsOnTheNextRow)
{
    Cursor c(*ws, "GK", "PROMGK");
    fill(c);
    c.setOrder("sif_kon");
    EXPECT_TRUE(c.seek({Value("2200")}));
    EXPECT_EQ(c.value("zap_st").toInteger(), 1); // the first of equal keys
    // No account 1100 exists, so the cursor rests on the next higher key, 1200. Beyond the highest
    // key, as with 3000 below, nothing is left to rest on and the cursor is at eof.
    EXPECT_FALSE(c.seek({Value("1100")}));
    ASSERT_TRUE(c.hasRow());
    EXPECT_EQ(c.text("sif_kon").trimmed(), QStringLiteral("1200"));
    EXPECT_FALSE(c.seek({Value("3000")}));
    EXPECT_TRUE(c.eof());
    // A code is compared as stored: "22" is not the code "2200".
    EXPECT_FALSE(c.seek({Value("22")}));
    EXPECT_TRUE(c.seekPrefix("22"));
    EXPECT_EQ(c.text("sif_kon").trimmed(), QStringLiteral("2200"));
    // A prefix miss rests the same way: nothing starts with 13, and the next key after it is 2200.
    EXPECT_FALSE(c.seekPrefix("13"));
    EXPECT_EQ(c.text("sif_kon").trimmed(), QStringLiteral("2200"));
    // An empty order drops the tag, and seeking without a key to seek on is an error, not a plain
    // false.
    c.setOrder("");
    EXPECT_THROW(c.seek({Value("2200")}), EngineError);
}

TEST_F(CursorTest, FilterAndBoundValuesStayData)
{
    Cursor c(*ws, "GK", "PROMGK");
    fill(c);
    c.appendRow(line(6, "N'; DROP TABLE PROMGK; --", "2200", 1));
    c.setOrder("sif_kon");
    // The condition compares with the stored text, which is padded to ten characters, so the bound
    // value is fitted to the same width first.
    c.setFilter({QStringLiteral("sif_kon = ?"), {Value(fitText("2200", 10))}});
    EXPECT_EQ(walk(c), (QList<int>{1, 3, 5, 6}));
    EXPECT_EQ(c.count(), 4);
    // Rows 1, 3, 5 and 6 give 1000 + 3000 + 5000 + 1 cents, so the sum obeys the filter as count()
    // does.
    EXPECT_EQ(c.sum("debet"), Decimal(9001, 2));
    c.setFilter({QStringLiteral("sif_nal = ?"), {Value(fitText("N'; DROP TABLE PROMGK; --", 10))}});
    EXPECT_EQ(walk(c), (QList<int>{6}));
    c.setFilter({});
    EXPECT_EQ(c.count(), 6);
}

TEST_F(CursorTest, ChildCursorFollowsItsParent)
{
    TableDef docs;
    docs.name = "DOC";
    docs.fields = {FieldDef::C("sif_nal", 10)};
    docs.tags = {{"sif_nal", {"sif_nal"}, true}};
    createTable(ws->connection(), "GK", docs);
    Cursor lines(*ws, "GK", "PROMGK");
    fill(lines);
    Cursor parent(*ws, "GK", "DOC");
    // N1 and N2 have two lines each in PROMGK, while N9 has none and serves as the parent without
    // children.
    for (const char* n : {"N1", "N2", "N9"})
        parent.appendRow({Value(n)});
    lines.setOrder("sif_nal");
    lines.setRelation(&parent, {{"sif_nal", "sif_nal"}});
    parent.setOrder("sif_nal");
    ASSERT_TRUE(parent.first());
    EXPECT_EQ(walk(lines), (QList<int>{1, 2}));
    parent.next();
    // Read before any move of the child itself: parent.next() alone has to place it on the first
    // line of N2.
    EXPECT_EQ(lines.value("zap_st").toInteger(), 3); // moved with the parent
    EXPECT_EQ(walk(lines), (QList<int>{3, 4}));
    parent.next();
    EXPECT_TRUE(lines.eof());
    EXPECT_EQ(lines.count(), 0);
}

TEST_F(CursorTest, NavigationQueriesUseTheTagIndex)
{
    Cursor c(*ws, "GK", "PROMGK");
    fill(c);
    // Comparing the pair of key and record number steps past one exact row even among equal keys.
    // The plan must read the tag's index and need no separate sort, since a sort would have to go
    // through the remaining rows for a single step.
    const QueryPlan plan = ws->connection().queryPlan(
        QStringLiteral("SELECT \"_recno\" FROM %1 WHERE \"_del\" = 0 AND (\"sif_kon\", \"_recno\") > (?, ?) "
                       "ORDER BY \"sif_kon\", \"_recno\" LIMIT 1")
            .arg(ws->connection().qualified("GK", "PROMGK")),
        {Value("1200"), Value::integer(2)});
    EXPECT_TRUE(plan.reads("PROMGK$sif_kon")) << plan.text.toStdString();
    EXPECT_FALSE(plan.sorted) << plan.text.toStdString();
}

TEST_F(CursorTest, PrimaryKeyRefusesDuplicatesAlsoAgainstDeletedRows)
{
    Cursor c(*ws, "GK", "PROMGK");
    fill(c);
    EXPECT_THROW(c.appendRow(line(3, "X", "1", 0)), DuplicateKeyError);
    ASSERT_TRUE(c.gotoRecord(3));
    c.deleteRow();
    // A deleted row keeps its number 3 taken, so the same insert fails before and after the
    // deletion. The count is then 4: five rows less the deleted one, with neither refused row
    // added.
    EXPECT_THROW(c.appendRow(line(3, "X", "1", 0)), DuplicateKeyError);
    EXPECT_EQ(c.count(), 4);
}

TEST_F(CursorTest, ValuesRoundTripThroughStorage)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.appendRow({Value::integer(7), Value("ŠŽČ"), Value(QDate()), Value("2200"), Decimal(-12345, 2),
                 Value("0.005"), Value("čevapčiči in šumeči žganci na poti"), Value(true), Value("opomba\nvrstica")});
    // A second cursor reads the row back from the table, so the check doesn't rest on values still
    // held by the one that wrote it.
    Cursor d(*ws, "GK", "PROMGK");
    ASSERT_TRUE(d.first());
    EXPECT_EQ(d.text("sif_nal"), QStringLiteral("ŠŽČ       "));
    EXPECT_FALSE(d.date("datum_nal").isValid());
    EXPECT_EQ(d.number("debet"), Decimal(-12345, 2));
    // Text given for a numeric field is parsed and rounded to its two decimals: "0.005" is stored
    // as 0.01.
    EXPECT_EQ(d.number("kredit"), Decimal(1, 2));
    // Text longer than the field is cut without an error, here to 30 characters, including the
    // blank after "na".
    EXPECT_EQ(d.text("tekst"), QStringLiteral("čevapčiči in šumeči žganci na "));
    EXPECT_TRUE(d.flag("zaprta"));
    EXPECT_EQ(d.text("opombe"), QStringLiteral("opomba\nvrstica"));
}

// A date is read from the text it is stored as; the usual form and any other must give the same
// answer, and a damaged one is refused by name, never read as no date.
TEST_F(CursorTest, StoredDatesAreReadOrRefused)
{
    struct Case {
        const char* stored;
        QDate date;
        bool refused;
    } cases[] = {
        {"2024-03-31", QDate(2024, 3, 31), false},
        {"1999-12-01", QDate(1999, 12, 1), false},
        {"", QDate(), false},
        {"2024-03-31 ", QDate(2024, 3, 31), false},
        {"2024-02-30", QDate(), true},
        {"2024-13-01", QDate(), true},
        {"2024-0a-01", QDate(), true},
        {"31.03.2024", QDate(), true},
    };
    const FieldDef field = FieldDef::D(QStringLiteral("datum_nal"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Selecting a bound parameter hands column() arbitrary text to decode as a date field,
        // with no row to store first. Parameters count from 1, columns from 0.
        Statement st = ws->connection().prepare(QStringLiteral("SELECT ?"));
        st.bindText(1, QString::fromLatin1(c.stored));
        ASSERT_TRUE(st.step());
        if (c.refused) {
            try {
                st.column(0, field);
                ADD_FAILURE() << "read";
            } catch (const EngineError& e) {
                // The message quotes the stored text trimmed and names the field, so the damaged
                // value can be found.
                EXPECT_EQ(e.message(), QStringLiteral("Shranjeni datum \"%1\" polja datum_nal ni veljaven.")
                                           .arg(QString::fromLatin1(c.stored).trimmed()));
            }
        } else {
            EXPECT_EQ(st.column(0, field), Value(c.date));
        }
    }
}
