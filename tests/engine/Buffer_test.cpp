/*
 * Tests how a cursor's edits reach the database under table, row and no buffering, and what
 * happens when another station writes in between. The fixture stores three rows and opens two
 * workspaces, ws and other, on the same database. A typical test edits through a cursor on ws,
 * compares what it shows with what other reads, then stores, reverts or moves and compares again.
 * In the conflict tests the order counts: the first cursor must have its change in the buffer
 * before the other workspace writes the same row.
 */
#include "engine/Error.h"
#include "TestDb.h"

#include <gtest/gtest.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

// The nine values follow the table's column order: zap_st, sif_nal, datum_nal, sif_kon, debet,
// kredit, tekst, zaprta, opombe. Amounts are in hundredths, so debetCents 50 becomes 0.50.
QList<Value> line(int zap, const char* kon, std::int64_t debetCents)
{
    return {Value::integer(zap), Value("N1"), Value(QDate(2026, 3, 1)), Value(kon), Decimal(debetCents, 2),
            Decimal(0, 2),       Value(""),   Value(false),             Value("")};
}

// db is declared first and so destroyed last, after both workspaces opened from it.
struct BufferTest : ::testing::Test {
    TestDb db;
    std::unique_ptr<Workspace> ws = db.workspace("A");
    std::unique_ptr<Workspace> other = db.workspace("B");

    void SetUp() override
    {
        // No buffering is set, so each row is written as it is appended. The rows get record
        // numbers 1 to 3, equal to their zap_st, with debet 1.00, 2.00 and 3.00; the tests count
        // on these numbers.
        Cursor c(*ws, "GK", "PROMGK");
        for (int i = 1; i <= 3; ++i)
            c.appendRow(line(i, "2200", i * 100));
    }
    // Reads through a new, unbuffered cursor, so the result is what the database holds, whatever
    // the test's own cursor has pending. It uses EXPECT_TRUE because gtest's ASSERT macros need a
    // function that returns void.
    static std::int64_t storedDebet(Workspace& w, int recno)
    {
        Cursor c(w, "GK", "PROMGK");
        EXPECT_TRUE(c.gotoRecord(recno));
        return c.number("debet").units();
    }
};

} // namespace

TEST_F(BufferTest, TableBufferHoldsEditsUntilStored)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.setBuffering(Buffering::Table);
    ASSERT_TRUE(c.gotoRecord(2));
    c.setValue("debet", Decimal(999, 2));
    c.appendRow(line(4, "1000", 50));
    c.appendRow(line(5, "2200", 70));
    ASSERT_TRUE(c.gotoRecord(3));
    c.deleteRow();
    // This cursor sees its buffer; the database and other windows do not yet.
    EXPECT_EQ(c.count(), 4);
    // 12.19: the edited 9.99 replaces the stored 2.00, both appended rows count, and the 3.00 of
    // deleted row 3 is left out.
    EXPECT_EQ(c.sum("debet"), Decimal(100 + 999 + 50 + 70, 2));
    EXPECT_EQ(storedDebet(*other, 2), 200);
    Cursor seen(*other, "GK", "PROMGK");
    EXPECT_EQ(seen.count(), 3);
    // Appended rows take their place in tag order: after stored rows with an equal key.
    c.setOrder("sif_kon");
    // Account 1000 puts row 4 first, rows 1 and 2 share 2200 with the appended row 5, and deleted
    // row 3 is skipped.
    QList<std::int64_t> order;
    for (bool ok = c.first(); ok; ok = c.next())
        order << c.value("zap_st").toInteger();
    EXPECT_EQ(order, (QList<std::int64_t>{4, 1, 2, 5}));
    QList<std::int64_t> back;
    for (bool ok = c.last(); ok; ok = c.previous())
        back << c.value("zap_st").toInteger();
    EXPECT_EQ(back, (QList<std::int64_t>{5, 2, 1, 4}));

    ASSERT_TRUE(c.store().ok());
    EXPECT_FALSE(c.hasPendingChanges());
    EXPECT_EQ(seen.count(), 4);
    EXPECT_EQ(seen.sum("debet"), Decimal(100 + 999 + 50 + 70, 2));
    EXPECT_EQ(storedDebet(*other, 2), 999);
    // recordCount() still includes deleted row 3, so it gives 5 where count() gives 4.
    EXPECT_EQ(c.recordCount(), 5);
}

TEST_F(BufferTest, RevertDropsEverything)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.setBuffering(Buffering::Table);
    ASSERT_TRUE(c.gotoRecord(1));
    c.setValue("debet", Decimal(1, 2));
    c.appendRow(line(4, "1000", 50));
    c.revert();
    EXPECT_FALSE(c.hasPendingChanges());
    EXPECT_EQ(c.count(), 3);
    // Either change left behind would show here: the edit would make the sum 5.01, the appended
    // row 6.50.
    EXPECT_EQ(c.sum("debet"), Decimal(600, 2));
    EXPECT_EQ(storedDebet(*ws, 1), 100);
}

TEST_F(BufferTest, OptimisticStoreFailsWithoutOverwriting)
{
    Cursor mine(*ws, "GK", "PROMGK");
    mine.setBuffering(Buffering::Table);
    ASSERT_TRUE(mine.gotoRecord(1));
    mine.setValue("debet", Decimal(111, 2));
    ASSERT_TRUE(mine.gotoRecord(2));
    mine.setValue("debet", Decimal(222, 2));
    mine.appendRow(line(9, "1", 9));

    Cursor theirs(*other, "GK", "PROMGK"); // another connection changes row 2 meanwhile
    ASSERT_TRUE(theirs.gotoRecord(2));
    // The other station touches tekst, not the debet that mine edited. A change to a different
    // field of the row is enough for a conflict.
    theirs.setValue("tekst", "DRUGA POSTAJA");

    const StoreResult r = mine.store();
    EXPECT_EQ(r.status, StoreResult::Conflict);
    EXPECT_EQ(r.recno, 2);
    // All or nothing: row 1 and the appended row were not written either, and the buffer
    // still holds every change so the user loses nothing.
    EXPECT_EQ(storedDebet(*other, 1), 100);
    EXPECT_EQ(storedDebet(*other, 2), 200);
    EXPECT_EQ(theirs.count(), 3);
    EXPECT_TRUE(mine.hasPendingChanges());
    EXPECT_EQ(mine.count(), 4);
    ASSERT_TRUE(mine.gotoRecord(2));
    EXPECT_EQ(mine.number("debet"), Decimal(222, 2));
    // The original value is still the empty text read before the edit; the failed store does not
    // put the other station's text in its place.
    EXPECT_EQ(mine.originalValue("tekst").toText().trimmed(), QString());
}

TEST_F(BufferTest, DeletingARowAnotherStationChangedFails)
{
    Cursor mine(*ws, "GK", "PROMGK");
    mine.setBuffering(Buffering::Table);
    ASSERT_TRUE(mine.gotoRecord(3));
    mine.deleteRow();
    Cursor theirs(*other, "GK", "PROMGK");
    ASSERT_TRUE(theirs.gotoRecord(3));
    theirs.setValue("debet", Decimal(5, 2));
    EXPECT_EQ(mine.store().status, StoreResult::Conflict);
    EXPECT_EQ(theirs.count(), 3);
}

TEST_F(BufferTest, DuplicateKeyFailsTheWholeStore)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.setBuffering(Buffering::Table);
    // The good row goes in ahead of the duplicate, so a store that kept what it wrote before the
    // failure would leave four rows instead of three.
    c.appendRow(line(10, "1", 1));
    c.appendRow(line(2, "1", 1)); // zap_st 2 exists
    const StoreResult r = c.store();
    EXPECT_EQ(r.status, StoreResult::DuplicateKey);
    Cursor check(*other, "GK", "PROMGK");
    EXPECT_EQ(check.count(), 3);
    EXPECT_EQ(c.count(), 5);
}

TEST_F(BufferTest, RowBufferStoresWhenMovingOff)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.setBuffering(Buffering::Row);
    ASSERT_TRUE(c.gotoRecord(1));
    c.setValue("debet", Decimal(5, 2));
    EXPECT_EQ(storedDebet(*other, 1), 100);
    EXPECT_TRUE(c.isCurrentModified());
    ASSERT_TRUE(c.next());
    EXPECT_EQ(storedDebet(*other, 1), 5);
    EXPECT_FALSE(c.hasPendingChanges());

    // Moving off a row another station changed meanwhile refuses and keeps the edit.
    c.setValue("debet", Decimal(6, 2));
    Cursor theirs(*other, "GK", "PROMGK");
    ASSERT_TRUE(theirs.gotoRecord(2));
    theirs.setValue("debet", Decimal(7, 2));
    // Here the refused store comes as an exception, not as a StoreResult. The cursor must stay on
    // row 2, where its edit is pending.
    EXPECT_THROW(c.next(), EngineError);
    EXPECT_EQ(c.recno(), 2);
    EXPECT_EQ(c.number("debet"), Decimal(6, 2));
    EXPECT_EQ(storedDebet(*other, 2), 7);
}

TEST_F(BufferTest, UnbufferedWritesAtOnce)
{
    Cursor c(*ws, "GK", "PROMGK");
    ASSERT_TRUE(c.gotoRecord(3));
    c.setValue("debet", Decimal(42, 2));
    EXPECT_EQ(storedDebet(*other, 3), 42);
    c.append();
    EXPECT_EQ(c.recno(), 4);
    Cursor check(*other, "GK", "PROMGK");
    EXPECT_EQ(check.count(), 4);
}

TEST_F(BufferTest, AFailedDeletionLeavesTheCursorOnItsRow)
{
    Cursor mine(*ws, "GK", "PROMGK");
    mine.setBuffering(Buffering::Row);
    ASSERT_TRUE(mine.gotoRecord(2));
    mine.deleteRow();
    Cursor theirs(*other, "GK", "PROMGK");
    ASSERT_TRUE(theirs.gotoRecord(2));
    theirs.setValue("debet", Decimal(9, 2));
    EXPECT_EQ(mine.store().status, StoreResult::Conflict);
    EXPECT_EQ(mine.recno(), 2);
    EXPECT_TRUE(mine.hasPendingChanges());
}

TEST_F(BufferTest, APositionFieldTakesTheRecordNumberWhenWritten)
{
    Cursor a(*ws, "GK", "PROMGK");
    Cursor b(*other, "GK", "PROMGK");
    for (Cursor* c : {&a, &b}) {
        c->setBuffering(Buffering::Table);
        c->setPositionField("zap_st");
    }
    // Both stations propose the same number from what they saw; the store decides.
    a.appendRow(line(4, "1", 1));
    // Without the position field the second store would fail on a duplicate zap_st, as in
    // DuplicateKeyFailsTheWholeStore. With it, a takes record 4, and the 4 that b proposed becomes
    // 5, the number its row gets.
    b.appendRow(line(4, "1", 1));
    ASSERT_TRUE(a.store().ok());
    ASSERT_TRUE(b.store().ok());
    EXPECT_EQ(a.value("zap_st").toInteger(), 4);
    EXPECT_EQ(b.value("zap_st").toInteger(), 5);
    EXPECT_EQ(b.recno(), 5);
    Cursor direct(*ws, "GK", "PROMGK");
    direct.setPositionField("zap_st");
    direct.appendRow(line(0, "1", 1));
    EXPECT_EQ(direct.value("zap_st").toInteger(), 6);
}

TEST_F(BufferTest, AddingInTheDatabaseKeepsTheOtherStationsAmounts)
{
    Cursor a(*ws, "GK", "PROMGK");
    Cursor b(*other, "GK", "PROMGK");
    ASSERT_TRUE(a.gotoRecord(1));
    ASSERT_TRUE(b.gotoRecord(1)); // both read 1.00
    a.addToField("debet", Decimal(250, 2));
    // The result is 1.00 + 2.50 - 0.50 = 3.00. Worked out from the 1.00 that b had read, it would
    // be 0.50 and the 2.50 added by a would be lost.
    b.addToField("debet", Decimal(-50, 2));
    // b shows the total without a refresh, so the call also brings the new amount back; a has to
    // refresh to see what b added.
    EXPECT_EQ(b.number("debet"), Decimal(300, 2));
    a.refresh();
    EXPECT_EQ(a.number("debet"), Decimal(300, 2));
    EXPECT_THROW(a.addToField("tekst", Decimal(1, 0)), EngineError);
}

TEST_F(BufferTest, ARowWhoseOrderKeyChangedInTheBufferIsWalkedInItsNewPlace)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.appendRow(line(4, "1000", 400));
    c.appendRow(line(5, "3000", 500));
    c.setBuffering(Buffering::Table);
    c.setOrder("sif_kon");
    const auto walk = [&](bool forward) {
        QStringList seen;
        // The limit of 20 ends the walk should a moved row be met again and again; the table has
        // only five rows.
        for (bool more = forward ? c.first() : c.last(); more && seen.size() < 20;
             more = forward ? c.next() : c.previous())
            seen << c.text("sif_kon").trimmed() + u'/' + QString::number(c.recno());
        return seen;
    };
    ASSERT_TRUE(c.gotoRecord(2));
    c.setValue("sif_kon", Value("9000")); // a stored line moved to the end of the order
    ASSERT_TRUE(c.gotoRecord(4));
    c.setValue("sif_kon", Value("2200")); // and one moved among equal keys, after their rows
    const QStringList order{"2200/1", "2200/3", "2200/4", "3000/5", "9000/2"};
    EXPECT_EQ(walk(true), order);
    QStringList backwards = order;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(walk(false), backwards);
    // The seek must go by the buffered key: in the database row 2 still has 2200.
    EXPECT_TRUE(c.seek({Value("9000")}));
    EXPECT_EQ(c.recno(), 2);
    EXPECT_EQ(c.count(), 5);
    ASSERT_TRUE(c.store().ok());
    EXPECT_EQ(walk(true), order);
}

// A store of many rows (on a server one statement for all of them) writes every value as it was
// given: text that the storage's own syntax might take apart, empty dates, signs, flags.
TEST_F(BufferTest, AStoreOfManyRowsWritesEveryValueAsGiven)
{
    struct Case {
        const char* kon;
        const char* tekst;
        const char* opombe;
        QDate date;
        std::int64_t cents;
        bool flag;
    };
    const std::vector<Case> cases{
        {"2200", "plain", "", QDate(2026, 3, 1), 100, false},
        {"\"A\"", "a \"quoted\" \\ back", "line\nnext  ", QDate(), -12345, true},
        {"{1,2}", "{\"x\":1}, (y)", "\t tab", QDate(1999, 12, 31), 999999999999999, false},
        {"NULL", "NULL", "null", QDate(2026, 1, 1), 0, true},
        {"", "  leading", "  ", QDate(), -1, false},
        {"ČŽŠ", "čžš €", "ünïcode", QDate(2026, 2, 28), 1, true},
    };
    const int rows = 70; // past the rows a statement of values takes
    Cursor c(*ws, "GK", "PROMGK");
    c.setBuffering(Buffering::Table);
    for (int i = 0; i < rows; ++i) {
        const Case& k = cases[std::size_t(i) % cases.size()];
        // kredit takes the negated amount, so each nonzero case is written with both signs.
        c.appendRow({Value::integer(100 + i), Value("N2"), Value(k.date), Value(k.kon), Decimal(k.cents, 2),
                     Decimal(-k.cents, 2), Value(k.tekst), Value(k.flag), Value(k.opombe)});
    }
    ASSERT_TRUE(c.store().ok());
    Cursor read(*other, "GK", "PROMGK");
    read.setFilter({QStringLiteral("sif_nal = ?"), {Value(fitText(QStringLiteral("N2"), 10))}});
    int i = 0;
    for (bool ok = read.first(); ok; ok = read.next(), ++i) {
        const Case& k = cases[std::size_t(i) % cases.size()];
        EXPECT_EQ(read.recno(), 4 + i);
        EXPECT_EQ(read.value("zap_st").toInteger(), 100 + i);
        EXPECT_EQ(read.value("datum_nal").toDate(), k.date) << i;
        EXPECT_EQ(read.text("sif_kon"), fitText(QString::fromUtf8(k.kon), 10)) << i;
        EXPECT_EQ(read.number("debet").units(), k.cents) << i;
        EXPECT_EQ(read.number("kredit").units(), -k.cents) << i;
        EXPECT_EQ(read.text("tekst"), fitText(QString::fromUtf8(k.tekst), 30)) << i;
        EXPECT_EQ(read.value("zaprta").toBool(), k.flag) << i;
        // opombe is compared without fitText, so its trailing spaces and line breaks must come
        // back exactly.
        EXPECT_EQ(read.value("opombe").toText(), QString::fromUtf8(k.opombe)) << i;
    }
    // Without this a read that ended early, or found nothing, would pass.
    EXPECT_EQ(i, rows);
}
