/*
 * Checks that a QueryPlan says the same things about a statement whether it comes from SQLite's
 * detail lines or from the server's JSON tree. The first test asks a live connection for plans,
 * the other two feed fixed text to sqlitePlan() and serverPlan(). In the answers, searches() means
 * an index narrowed by a condition, reads() an index used in either way, and scans() a table read
 * without an index.
 */
#include "TestDb.h"

#include "engine/QueryPlan.h"

#include <gtest/gtest.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

// The plan of a statement on the test table, on whichever storage the run uses: a search by
// a tag's field goes through its index, a condition on a field without one reads the table
// whole, and an order no index gives is sorted.
TEST(QueryPlan, TellsASearchThroughAnIndexFromAScanAndASort)
{
    TestDb db;
    auto ws = db.workspace();
    Connection& c = ws->connection();
    const QString lines = c.qualified("GK", "PROMGK");

    const QueryPlan byCode = c.queryPlan(QStringLiteral("SELECT * FROM %1 WHERE \"sif_kon\" = ?").arg(lines),
                                         {Value("1200")});
    EXPECT_TRUE(byCode.searches(indexName("PROMGK", "sif_kon"))) << byCode.text.toStdString();
    EXPECT_FALSE(byCode.scans()) << byCode.text.toStdString();
    EXPECT_FALSE(byCode.searches(indexName("PROMGK", "sif_nal"))) << byCode.text.toStdString();

    const QueryPlan byText = c.queryPlan(QStringLiteral("SELECT * FROM %1 WHERE \"tekst\" = ?").arg(lines),
                                         {Value("X")});
    EXPECT_TRUE(byText.scans("PROMGK")) << byText.text.toStdString();
    // Without an argument reads() asks about any index at all.
    EXPECT_FALSE(byText.reads()) << byText.text.toStdString();

    const QueryPlan sorted =
        c.queryPlan(QStringLiteral("SELECT * FROM %1 WHERE \"tekst\" = ? ORDER BY \"debet\"").arg(lines), {Value("X")});
    EXPECT_TRUE(sorted.sorted) << sorted.text.toStdString();

    // The check leaves the session's planning as it found it.
    Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(lines));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 0);
}

TEST(QueryPlan, ReadsSqlitesDetailLines)
{
    const QueryPlan p = sqlitePlan({"SEARCH main.k USING INDEX KOPL$sif_kon (sif_kon=?)",
                                    "SCAN p USING COVERING INDEX PROMGK$sif_nal", "SCAN t",
                                    "SEARCH a USING INTEGER PRIMARY KEY (rowid=?)", "USE TEMP B-TREE FOR ORDER BY"});
    // Five lines give four steps: the temporary B-tree is no step of its own but sets sorted.
    ASSERT_EQ(p.steps.size(), 4);
    EXPECT_EQ(p.steps[0].table, "k");
    // Index names compare without regard to case, and the schema before the table name is dropped,
    // so main.k became k.
    EXPECT_TRUE(p.searches("kopl$sif_kon"));
    EXPECT_FALSE(p.searches("PROMGK$sif_nal"));
    EXPECT_TRUE(p.reads("PROMGK$sif_nal"));
    EXPECT_TRUE(p.scans("t"));
    // Walking a whole covering index is neither a search nor a scan of the table; walks() is what
    // reports it.
    EXPECT_FALSE(p.scans("p"));
    EXPECT_FALSE(p.scans("a"));
    EXPECT_TRUE(p.walks());
    EXPECT_TRUE(p.sorted);
    EXPECT_FALSE(sqlitePlan({"SEARCH k USING INDEX KOPL$sif_kon (sif_kon=?)"}).walks());
}

TEST(QueryPlan, ReadsTheServersJsonTree)
{
    const QueryPlan p = serverPlan(QString::fromUtf8(R"json([{"Plan": {"Node Type": "Sort", "Plans": [
        {"Node Type": "Nested Loop", "Plans": [
          {"Node Type": "Index Scan", "Alias": "k", "Index Name": "kopl$sif_kon"},
          {"Node Type": "Bitmap Heap Scan", "Alias": "p", "Plans": [
            {"Node Type": "Bitmap Index Scan", "Index Name": "promgk$sif_kon", "Index Cond": "(x = 1)"}]},
          {"Node Type": "Seq Scan", "Alias": "t"}]}]}}])json"));
    EXPECT_TRUE(p.sorted);
    EXPECT_TRUE(p.reads("KOPL$sif_kon"));
    // This index scan has no Index Cond, so the index is read from end to end: reads() holds but
    // searches() does not.
    EXPECT_FALSE(p.searches("KOPL$sif_kon"));
    // The bitmap index scan sits below its heap scan and does have a condition, so nested nodes
    // must be visited too.
    EXPECT_TRUE(p.searches("PROMGK$sif_kon"));
    EXPECT_TRUE(p.scans("t"));
    EXPECT_FALSE(p.scans("k"));
}

} // namespace
