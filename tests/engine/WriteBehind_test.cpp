#include "ChildProcess.h"
#include "TestDb.h"

#include "engine/Decimal.h"
#include "engine/WriteBehind.h"

#include <gtest/gtest.h>

#include <QDate>

#include <thread>

using namespace gk::engine;
using gk::test::ChildProcess;
using gk::test::TestDb;

namespace {

QList<Value> line(int zap)
{
    return {Value::integer(zap), Value("N1"), Value(QDate(2026, 3, 1)), Value("2200"), Decimal(100, 2),
            Decimal(0, 2),       Value(""),   Value(false),             Value("")};
}

// The write-behind works on the descriptors SQLite's locks hang on: closing one of them would
// hand the file to another station in the middle of the transaction.
TEST(WriteBehind, AnotherStationStillWaitsForTheTransactionAndItsRowsAreAllCommitted)
{
    if (gk::test::onServer())
        GTEST_SKIP() << "a server's files are its own";
    TestDb db;
    auto ws = db.workspace("Uvoz");
    Cursor c(*ws, "GK", "PROMGK");
    ChildProcess child(GK_ENGINE_CHILD, {"write-one", db.path});
    ASSERT_EQ(child.line(), std::optional<std::string>("ready"));
    ws->begin();
    {
        const WriteBehind behind(ws->connection());
        for (int i = 1; i <= 2000; ++i)
            c.appendRow(line(i));
        // Several rounds of the write-behind while the transaction holds the file.
        std::this_thread::sleep_for(4 * WriteBehind::Pause);
        ASSERT_TRUE(child.send("go"));
        EXPECT_EQ(child.line(500), std::nullopt) << "the other station wrote inside our transaction";
        for (int i = 2001; i <= 4000; ++i)
            c.appendRow(line(i));
    }
    ws->commit();
    const std::optional<std::string> answer = child.line(10000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->rfind("wrote ", 0), 0u) << *answer;
    EXPECT_EQ(child.wait(), std::optional<int>(0));

    Statement st = ws->connection().prepare(
        QStringLiteral("SELECT count(*), sum(zap_st = _recno), max(zap_st) FROM %1").arg(ws->connection().qualified("GK", "PROMGK")));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 4001);
    EXPECT_EQ(st.columnInt(1), 4000) << "ours first, in order";
    EXPECT_EQ(st.columnInt(2), 900002);
}

} // namespace
