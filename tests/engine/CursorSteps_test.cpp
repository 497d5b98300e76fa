// Long walks and large stores, where a server reads rows ahead and writes new rows several to
// a statement: what a cursor shows and what a store numbers must be what row-by-row work gives.
#include "engine/Error.h"
#include "TestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

QList<Value> line(int zap, const QString& kon, std::int64_t debetCents, const QString& tekst = {})
{
    return {Value::integer(zap), Value("N1"),  Value(QDate(2026, 3, 1)), Value(kon), Decimal(debetCents, 2),
            Decimal(0, 2),       Value(tekst), Value(false),             Value("")};
}

// Accounts repeat out of step with the record numbers, so that the tag's order is not theirs.
QString accountOf(int i)
{
    return QString::number(1000 + (i * 37) % 11 * 100);
}

struct CursorSteps : ::testing::Test {
    TestDb db;
    std::unique_ptr<Workspace> ws = db.workspace("A");
    std::unique_ptr<Workspace> other = db.workspace("B");

    static QList<int> walk(Cursor& c)
    {
        QList<int> seen;
        for (bool ok = c.first(); ok; ok = c.next())
            seen << int(c.recno());
        return seen;
    }
    static QList<int> walkBack(Cursor& c)
    {
        QList<int> seen;
        for (bool ok = c.last(); ok; ok = c.previous())
            seen << int(c.recno());
        return seen;
    }
};

} // namespace

TEST_F(CursorSteps, ALongWalkGivesEveryRowOnceInTheTagsOrderBothWays)
{
    constexpr int Rows = 150;
    {
        Cursor c(*ws, "GK", "PROMGK");
        for (int i = 1; i <= Rows; ++i)
            c.appendRow(line(i, accountOf(i), i * 100));
    }
    struct Case {
        const char* order;
        std::int64_t debetAbove; // filter, in cents; row i has i.00
    };
    for (const Case& k : {Case{"", 0}, Case{"sif_kon", 0}, Case{"sif_kon", 4000}, Case{"zap_st", 9000}}) {
        SCOPED_TRACE(testing::Message() << "order '" << k.order << "', debet above " << k.debetAbove);
        QList<std::tuple<QString, int>> expected;
        for (int i = 1; i <= Rows; ++i)
            if (i > k.debetAbove / 100)
                expected << std::tuple{QString(k.order) == QLatin1String("sif_kon") ? accountOf(i) : QString(), i};
        std::sort(expected.begin(), expected.end());
        QList<int> forward;
        for (const auto& [key, recno] : expected)
            forward << recno;
        QList<int> backward(forward.rbegin(), forward.rend());

        Cursor c(*ws, "GK", "PROMGK");
        c.setOrder(k.order);
        c.setFilter({QStringLiteral("debet > ?"), {Decimal(k.debetAbove, 2)}});
        EXPECT_EQ(walk(c), forward);
        EXPECT_EQ(walkBack(c), backward);
        // Turning back midway and on again keeps to the order (every case has 60 rows or more).
        ASSERT_TRUE(c.first());
        for (int i = 0; i < 20; ++i)
            c.next();
        c.previous();
        c.previous();
        EXPECT_EQ(c.recno(), forward.at(18));
        c.next();
        EXPECT_EQ(c.recno(), forward.at(19));
        ASSERT_TRUE(c.gotoRecord(forward.at(40)));
        c.next();
        EXPECT_EQ(c.recno(), forward.at(41));
    }
}

TEST_F(CursorSteps, AStepShowsWhatAnotherWindowWroteMeanwhile)
{
    Cursor c(*ws, "GK", "PROMGK");
    for (int i = 1; i <= 40; ++i)
        c.appendRow(line(i, "2200", 100));
    ASSERT_TRUE(c.first());
    ASSERT_TRUE(c.next()); // on row 2, with the rows after it perhaps read already
    {
        Cursor w(*other, "GK", "PROMGK");
        ASSERT_TRUE(w.gotoRecord(3));
        w.deleteRow();
        ASSERT_TRUE(w.gotoRecord(4));
        w.setValue("tekst", Value("SPREMENJENO"));
    }
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 4); // the deleted row is gone
    EXPECT_EQ(c.text("tekst").trimmed(), QStringLiteral("SPREMENJENO"));
    {
        Cursor w(*other, "GK", "PROMGK");
        w.appendRow(line(41, "2200", 100));
    }
    int rest = 0;
    while (c.next())
        ++rest;
    EXPECT_EQ(rest, 37); // rows 5 to 41
}

TEST_F(CursorSteps, AStoreOfManyNewRowsNumbersThemInTheOrderTheyWereAppended)
{
    constexpr int Appended = 150;
    {
        Cursor c(*ws, "GK", "PROMGK");
        for (int i = 1; i <= 3; ++i)
            c.appendRow(line(i, "2200", 100));
    }
    Cursor c(*ws, "GK", "PROMGK");
    c.setBuffering(Buffering::Table);
    c.setPositionField("zap_st");
    for (int i = 1; i <= Appended; ++i) {
        c.appendRow(line(0, "1000", i, QStringLiteral("V%1").arg(i)));
        if (i == 70)
            c.deleteRow(); // appended and taken back before the save
    }
    {
        // Another station writes in the meantime: the numbers go on after its row.
        Cursor w(*other, "GK", "PROMGK");
        w.setPositionField("zap_st");
        w.appendRow(line(0, "9000", 1));
    }
    ASSERT_TRUE(c.store().ok());
    EXPECT_EQ(c.recno(), 4 + Appended - 1); // the last appended row, with its final number
    EXPECT_EQ(c.text("tekst").trimmed(), QStringLiteral("V%1").arg(Appended));

    Cursor check(*other, "GK", "PROMGK");
    EXPECT_EQ(check.count(), 3 + 1 + Appended - 1);
    int expected = 5;
    for (int i = 1; i <= Appended; ++i) {
        if (i == 70)
            continue;
        SCOPED_TRACE(testing::Message() << "appended as " << i);
        ASSERT_TRUE(check.gotoRecord(expected));
        EXPECT_EQ(check.text("tekst").trimmed(), QStringLiteral("V%1").arg(i));
        EXPECT_EQ(check.value("zap_st").toInteger(), expected);
        ++expected;
    }
    EXPECT_EQ(check.recordCount(), expected - 1);
}

TEST_F(CursorSteps, ADuplicateLateInALargeStoreTakesBackTheRowsBeforeIt)
{
    {
        Cursor c(*ws, "GK", "PROMGK");
        c.appendRow(line(5000, "2200", 100));
    }
    for (const int duplicateAt : {2, 90}) {
        SCOPED_TRACE(testing::Message() << "the duplicate as row " << duplicateAt);
        Cursor c(*ws, "GK", "PROMGK");
        c.setBuffering(Buffering::Table);
        for (int i = 1; i <= 100; ++i)
            c.appendRow(line(i == duplicateAt ? 5000 : 100 + i, "1000", i));
        EXPECT_EQ(c.store().status, StoreResult::DuplicateKey);
        Cursor check(*other, "GK", "PROMGK");
        EXPECT_EQ(check.count(), 1);
        EXPECT_EQ(check.recordCount(), 1);
        c.revert();
    }
}
