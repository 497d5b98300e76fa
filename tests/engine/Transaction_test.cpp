/*
 * Checks how transactions treat rows written at once and rows still held in a cursor's buffer.
 * Each test opens a TestDb of its own and writes to PROMGK through cursors while transaction
 * levels open and close. The stored result is counted through a second workspace, which sees
 * committed rows only, while a count on the writing cursor also includes its own uncommitted and
 * buffered rows.
 */
#include "engine/Error.h"
#include "TestDb.h"

#include <gtest/gtest.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

// The amount is in cents with two decimals, so debetCents 100 is stored as 1.00; zap goes into
// zap_st and tells the rows apart.
QList<Value> line(int zap, std::int64_t debetCents)
{
    return {Value::integer(zap), Value("N1"), Value(QDate(2026, 3, 1)), Value("2200"), Decimal(debetCents, 2),
            Decimal(0, 2),       Value(""),   Value(false),             Value("")};
}

std::int64_t storedRows(const TestDb& db)
{
    auto w = db.workspace("check");
    Cursor c(*w, "GK", "PROMGK");
    return c.count();
}

} // namespace

TEST(Transaction, RollbackDropsWritesAndBuffers)
{
    TestDb db;
    auto ws = db.workspace();
    Cursor direct(*ws, "GK", "PROMGK");
    direct.appendRow(line(1, 100));
    Cursor buffered(*ws, "GK", "PROMGK");
    buffered.setBuffering(Buffering::Table);
    buffered.appendRow(line(2, 200)); // buffered before the transaction: survives its rollback

    ws->begin();
    direct.appendRow(line(3, 300));
    buffered.appendRow(line(4, 400));
    ASSERT_TRUE(buffered.gotoRecord(1));
    buffered.setValue("debet", Decimal(1, 2));
    ws->rollback();

    EXPECT_EQ(storedRows(db), 1);
    EXPECT_EQ(buffered.count(), 2);
    // Stored 1.00 plus buffered 2.00. Had the edit of record 1 to 0.01 outlived the rollback, the
    // sum would be 2.01; row 4 would have added 4.00.
    EXPECT_EQ(buffered.sum("debet"), Decimal(300, 2));
    EXPECT_FALSE(direct.hasRow() && direct.value("zap_st").toInteger() == 3);
}

TEST(Transaction, NestedLevelsRollBackOnlyTheirOwnWork)
{
    TestDb db;
    auto ws = db.workspace();
    Cursor c(*ws, "GK", "PROMGK");
    c.setBuffering(Buffering::Table);
    ws->begin();
    c.appendRow(line(1, 100));
    ASSERT_TRUE(c.store().ok()); // written inside the outer level
    ws->begin();
    c.appendRow(line(2, 200));
    ASSERT_TRUE(c.store().ok());
    c.appendRow(line(3, 300)); // buffered only
    ws->rollback();
    // Row 2 was already stored and row 3 still buffered; the inner rollback drops both and leaves
    // row 1 of the outer level.
    EXPECT_EQ(c.count(), 1);
    EXPECT_FALSE(c.hasPendingChanges());
    ws->begin();
    c.appendRow(line(4, 400));
    ASSERT_TRUE(c.store().ok());
    ws->commit();
    EXPECT_EQ(storedRows(db), 0); // nothing is visible to others before the outer commit
    ws->commit();
    EXPECT_EQ(storedRows(db), 2);
    EXPECT_EQ(ws->transactionLevel(), 0);
}

TEST(Transaction, ATransactionHoldsNoLockUntilItWrites)
{
    TestDb db;
    auto ws = db.workspace("dialog");
    auto otherWs = db.workspace("other");
    Cursor mine(*ws, "GK", "PROMGK");
    mine.setBuffering(Buffering::Table);
    ws->begin(); // an entry dialog working on buffered rows
    mine.appendRow(line(1, 100));
    mine.count();
    EXPECT_FALSE(ws->connection().inTransaction());
    // Another window of the program can write meanwhile: no lock is held.
    Cursor theirs(*otherWs, "GK", "PROMGK");
    theirs.appendRow(line(2, 200));
    ws->commit();
    // Just the other window's row: commit does not write buffered rows, they wait for store.
    EXPECT_EQ(storedRows(db), 1);
    EXPECT_TRUE(mine.store().ok());
    EXPECT_EQ(storedRows(db), 2);
}

TEST(Transaction, AtomicallyRollsBackOnThrowAndOnFalse)
{
    TestDb db;
    auto ws = db.workspace();
    Cursor c(*ws, "GK", "PROMGK");
    EXPECT_FALSE(ws->atomically([&] {
        c.appendRow(line(1, 1));
        return false;
    }));
    // The first row goes in before the second one fails, so the zero count below shows that the
    // exception undid the whole call.
    EXPECT_THROW(ws->atomically([&] {
        c.appendRow(line(2, 1));
        c.appendRow(line(2, 1)); // duplicate primary key
        return true;
    }),
                 DuplicateKeyError);
    EXPECT_EQ(storedRows(db), 0);
    EXPECT_EQ(ws->transactionLevel(), 0);
    EXPECT_FALSE(ws->connection().inTransaction());
    EXPECT_THROW(ws->commit(), EngineError);
}
