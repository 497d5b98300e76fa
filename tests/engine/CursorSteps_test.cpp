// Long walks and large stores, where a server reads rows ahead and writes new rows several to
// a statement: what a cursor shows and what a store numbers must be what row-by-row work gives.
#include "ChildProcess.h"
#include "TestDb.h"

#include "engine/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace gk::engine;
using gk::test::ChildProcess;
using gk::test::TestDb;

namespace {

QList<Value> line(int zap, const QString& kon, std::int64_t debetCents, const QString& tekst = {})
{
    return {Value::integer(zap), Value("N1"),  Value(QDate(2026, 3, 1)), Value(kon), Decimal(debetCents, 2),
            Decimal(0, 2),       Value(tekst), Value(false),             Value("")};
}

QList<Value> documentLine(int zap, const QString& document, const QString& tekst = {})
{
    return {Value::integer(zap), Value(document), Value(QDate(2026, 3, 1)), Value("2200"), Decimal(100 + zap, 2),
            Decimal(zap, 2),     Value(tekst),    Value(false),             Value("")};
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

// A view tied to a parent's row, as the journal form's grids are tied to its working record:
// a server reads its rows ahead, and what it read must never outlive the parent's row.
struct TiedView : CursorSteps {
    // Documents N1 (3 lines), N2 (70: past a tied view's first read ahead and into the next)
    // and N3 (2), their lines interleaved in the table.
    QList<int> rowsOf[4];
    void SetUp() override
    {
        Cursor c(*ws, "GK", "PROMGK");
        ws->atomically([&] {
            for (int i = 1; i <= 75; ++i) {
                const int document = i <= 6 && i % 2 ? 1 : (i == 20 || i == 30 ? 3 : 2);
                c.appendRow(documentLine(i, QStringLiteral("N%1").arg(document), QStringLiteral("V%1").arg(i)));
                rowsOf[document] << int(c.recno());
            }
            return true;
        });
        ASSERT_EQ(rowsOf[2].size(), 70);
    }
    static void tie(Cursor& view, Cursor& parent)
    {
        view.setOrder("sif_nal");
        view.setRelation(&parent, {{"sif_nal", "sif_nal"}});
    }
    // A working record in a buffer on `document` and two views tied to it, as the journal form has.
    struct TwoViews {
        Cursor parent, view, other;
        TwoViews(Workspace& ws, const QString& document)
            : parent(ws, "GK", "PROMGK"), view(ws, "GK", "PROMGK"), other(ws, "GK", "PROMGK")
        {
            parent.setOrder("sif_nal");
            parent.setBuffering(Buffering::Table);
            EXPECT_TRUE(parent.seek({Value(document)}));
            tie(view, parent);
            tie(other, parent);
        }
    };
};

TEST_F(TiedView, FollowsTheParentsRowWhetherItMovesOrItsFieldChangesInTheBuffer)
{
    Cursor parent(*ws, "GK", "PROMGK");
    parent.setOrder("sif_nal");
    parent.setBuffering(Buffering::Table);
    Cursor view(*ws, "GK", "PROMGK");
    tie(view, parent);
    ASSERT_TRUE(parent.seek({Value("N2")}));
    EXPECT_EQ(walk(view), rowsOf[2]);
    parent.setValue("sif_nal", Value("N3")); // in the buffer only: the view follows it at once
    EXPECT_EQ(walk(view), rowsOf[3]);
    ASSERT_TRUE(parent.gotoRecord(rowsOf[1].first()));
    EXPECT_EQ(walk(view), rowsOf[1]);
    // Back on the row whose buffer names N3, and halfway through N2 when it names N2 again.
    ASSERT_TRUE(parent.gotoRecord(rowsOf[2].first()));
    EXPECT_EQ(walk(view), rowsOf[3]);
    parent.setValue("sif_nal", Value("N2"));
    ASSERT_TRUE(view.first());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(view.next());
    parent.setValue("sif_nal", Value("N1"));
    EXPECT_EQ(walk(view), rowsOf[1]);
    parent.revert();
    EXPECT_FALSE(parent.seek({Value("N9")}));
    EXPECT_FALSE(view.first()); // a parent without a row: no rows
}

TEST_F(TiedView, AStepShowsWhatAnotherWindowWroteOrATransactionTookBack)
{
    Cursor parent(*ws, "GK", "PROMGK");
    parent.setOrder("sif_nal");
    ASSERT_TRUE(parent.seek({Value("N2")}));
    Cursor view(*ws, "GK", "PROMGK");
    tie(view, parent);
    ASSERT_TRUE(view.first());
    ASSERT_TRUE(view.next()); // on N2's second line, the lines after it read already
    {
        Cursor w(*other, "GK", "PROMGK");
        ASSERT_TRUE(w.gotoRecord(rowsOf[2][2]));
        w.deleteRow();
        ASSERT_TRUE(w.gotoRecord(rowsOf[2][3]));
        w.setValue("tekst", Value("SPREMENJENO"));
    }
    ASSERT_TRUE(view.next());
    EXPECT_EQ(view.recno(), rowsOf[2][3]);
    EXPECT_EQ(view.text("tekst").trimmed(), QStringLiteral("SPREMENJENO"));

    // Read inside a transaction that is then rolled back: the rows read are not kept past it.
    ws->begin();
    {
        Cursor w(*ws, "GK", "PROMGK");
        ASSERT_TRUE(w.gotoRecord(rowsOf[2][5]));
        w.setValue("tekst", Value("V TRANSAKCIJI"));
    }
    const auto textOf = [&view](int recno) {
        for (bool more = view.first(); more; more = view.next())
            if (view.recno() == recno)
                return view.text("tekst").trimmed();
        return QStringLiteral("(no row)");
    };
    EXPECT_EQ(textOf(rowsOf[2][5]), QStringLiteral("V TRANSAKCIJI"));
    ws->rollback();
    EXPECT_EQ(textOf(rowsOf[2][5]), QStringLiteral("V%1").arg(rowsOf[2][5]));
}

TEST_F(TiedView, WhatAnotherStationWroteShowsWhenTheParentTurnsBackOrTheViewIsMirroredAgain)
{
    // The other station appends a line of document CHILD.
    Cursor c(*ws, "GK", "PROMGK");
    c.appendRow(documentLine(146, QStringLiteral("CHILD")));
    const int ours = int(c.recno());
    ChildProcess child(GK_ENGINE_CHILD, {"write-one", db.path});
    ASSERT_EQ(child.line(), std::optional<std::string>("ready"));

    TwoViews tied(*ws, QStringLiteral("CHILD"));
    Cursor& parent = tied.parent;
    Cursor& view = tied.view;
    Cursor& mirrored = tied.other;
    EXPECT_EQ(walk(view), QList<int>{ours});
    EXPECT_EQ(walk(mirrored), QList<int>{ours});

    ws->connection().releaseRead(); // as the event loop lets a window's reads go between actions
    ASSERT_TRUE(child.send("go"));
    const std::optional<std::string> answer = child.line();
    ASSERT_TRUE(answer && answer->rfind("wrote", 0) == 0) << answer.value_or("no answer");
    EXPECT_EQ(child.wait(), std::optional<int>(0));

    // A view given its source's state again, with no buffer on either side, reads anew.
    Cursor source(*ws, "GK", "PROMGK");
    mirrored.restore(*source.snapshot());
    EXPECT_EQ(walk(mirrored).size(), 2);
    parent.setValue("sif_nal", Value("N1"));
    parent.setValue("sif_nal", Value("CHILD"));
    EXPECT_EQ(walk(view).size(), 2);
}

TEST_F(CursorSteps, SumsOfSeveralFieldsTogetherAreEachFieldsSumWithTheBufferCounted)
{
    Cursor c(*ws, "GK", "PROMGK");
    for (int i = 1; i <= 5; ++i)
        c.appendRow(documentLine(i, QStringLiteral("N%1").arg(i % 2)));
    c.setBuffering(Buffering::Table);
    c.setFilter({QStringLiteral("sif_nal = ?"), {Value(fitText(QStringLiteral("N1"), 10))}}); // lines 1, 3, 5
    c.appendRow(documentLine(6, QStringLiteral("N1")));
    c.appendRow(documentLine(7, QStringLiteral("N0"))); // outside the filter
    ASSERT_TRUE(c.gotoRecord(3));
    c.setValue("debet", Decimal(1000, 2));
    ASSERT_TRUE(c.gotoRecord(5));
    c.deleteRow();
    // debet 1.01 + 10.00 + 1.06, kredit 0.01 + 0.03 + 0.06
    const QList<Decimal> both = c.sums({"debet", "kredit"});
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0], Decimal(1207, 2));
    EXPECT_EQ(both[1], Decimal(10, 2));
    EXPECT_EQ(both[0], c.sum("debet"));
    EXPECT_EQ(both[1], c.sum("kredit"));
    EXPECT_THROW(c.sums({"debet", "tekst"}), EngineError);
}

TEST_F(TiedView, ASeekPastOrBeforeAKeyStepsOverItsWholeGroupBufferedRowsIncluded)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.setOrder("sif_nal");
    EXPECT_TRUE(c.seekPast({Value("N1")}));
    EXPECT_EQ(c.recno(), rowsOf[2].first()); // past N1's lines, however they lie in the table
    EXPECT_TRUE(c.seekPast({Value("N2")})); // past all 70 of N2
    EXPECT_EQ(c.recno(), rowsOf[3].first());
    EXPECT_FALSE(c.seekPast({Value("N3")}));
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(c.seekBefore({Value("N3")}));
    EXPECT_EQ(c.recno(), rowsOf[2].last());
    EXPECT_FALSE(c.seekBefore({Value("N1")}));
    EXPECT_TRUE(c.bof());

    c.setBuffering(Buffering::Table);
    c.appendRow(documentLine(150, QStringLiteral("N15"))); // between N1 and N2, only in the buffer
    const std::int64_t appended = c.recno();
    ASSERT_TRUE(c.gotoRecord(rowsOf[3].first()));
    c.setValue("sif_nal", Value("N0")); // a stored row moved before N1 in the buffer
    ASSERT_TRUE(c.gotoRecord(rowsOf[2].first()));
    c.deleteRow();
    EXPECT_TRUE(c.seekPast({Value("N1")}));
    EXPECT_EQ(c.recno(), appended);
    EXPECT_TRUE(c.seekPast({Value("N15")}));
    EXPECT_EQ(c.recno(), rowsOf[2][1]); // the first of N2 waits deleted
    EXPECT_TRUE(c.seekBefore({Value("N1")}));
    EXPECT_EQ(c.recno(), rowsOf[3].first());
    EXPECT_TRUE(c.seekPast({Value("N2")}));
    EXPECT_EQ(c.recno(), rowsOf[3][1]); // N3's first line is N0 now
    EXPECT_THROW(c.seekPast({Value("N1"), Value("2200")}), EngineError); // longer than the tag
}

TEST_F(TiedView, AFilterOfTheSameTextOnOtherValuesShowsTheirRows)
{
    Cursor c(*ws, "GK", "PROMGK");
    c.setOrder("sif_nal");
    for (int document : {1, 2, 3, 2}) {
        SCOPED_TRACE(document);
        c.setFilter({QStringLiteral("sif_nal = ?"), {Value(fitText(QStringLiteral("N%1").arg(document), 10))}});
        EXPECT_EQ(walk(c), rowsOf[document]);
    }
}

TEST_F(TiedView, ReadsTogetherShowWhatEachReadAloneShows)
{
    TwoViews tied(*ws, QStringLiteral("N1"));
    Cursor& parent = tied.parent;
    Cursor& lines = tied.view;
    Cursor& sameLines = tied.other;
    Cursor reread(*ws, "GK", "PROMGK");
    ASSERT_TRUE(reread.gotoRecord(rowsOf[3].first()));
    {
        Cursor w(*other, "GK", "PROMGK");
        ASSERT_TRUE(w.gotoRecord(rowsOf[2][1]));
        w.setValue("tekst", Value("DRUGA POSTAJA"));
        ASSERT_TRUE(w.gotoRecord(rowsOf[3].first()));
        w.setValue("tekst", Value("TUDI TA"));
    }
    parent.setValueRereading("sif_nal", Value("N2"), {&reread});
    EXPECT_EQ(lines.recno(), rowsOf[2].first());
    EXPECT_EQ(reread.text("tekst").trimmed(), QStringLiteral("TUDI TA"));
    EXPECT_EQ(walk(lines), rowsOf[2]);
    EXPECT_EQ(walk(sameLines), rowsOf[2]);
    ASSERT_TRUE(lines.first() && lines.next());
    EXPECT_EQ(lines.text("tekst").trimmed(), QStringLiteral("DRUGA POSTAJA"));

    // A row re-read that is gone meanwhile leaves the cursor on the next one, as refresh() does.
    {
        Cursor w(*other, "GK", "PROMGK");
        ASSERT_TRUE(w.gotoRecord(rowsOf[3].first()));
        w.deleteRow();
    }
    Cursor::readTogether({&lines, &sameLines}, {&reread});
    EXPECT_EQ(reread.recno(), rowsOf[3].first() + 1);
    EXPECT_EQ(lines.recno(), rowsOf[2].first());
}

TEST_F(TiedView, AReadThatFailsAmongOthersFailsAloneAndLeavesTheSessionUsable)
{
    if (!gk::test::onServer())
        GTEST_SKIP() << "SQLite divides by zero without an error";
    Cursor parent(*ws, "GK", "PROMGK");
    parent.setOrder("sif_nal");
    ASSERT_TRUE(parent.seek({Value("N2")}));
    Cursor failing(*ws, "GK", "PROMGK");
    failing.setOrder("sif_nal");
    Cursor good(*ws, "GK", "PROMGK");
    tie(good, parent);
    Cursor reread(*ws, "GK", "PROMGK");
    ASSERT_TRUE(reread.gotoRecord(rowsOf[1].first()));
    EXPECT_THROW(failing.setFilter({QStringLiteral("1 / (zap_st - zap_st) = 1"), {}}), SqlError);
    EXPECT_THROW(Cursor::readTogether({&failing, &good}, {&reread}), SqlError);
    EXPECT_EQ(walk(good), rowsOf[2]);
    reread.refresh();
    EXPECT_EQ(reread.recno(), rowsOf[1].first());
    Cursor w(*ws, "GK", "PROMGK");
    ASSERT_TRUE(w.gotoRecord(rowsOf[1].first()));
    w.setValue("tekst", Value("PISANJE GRE"));
    reread.refresh();
    EXPECT_EQ(reread.text("tekst").trimmed(), QStringLiteral("PISANJE GRE"));
}

TEST_F(TiedView, SeeksPastKeysOneAfterAnotherLandWhereEachAloneLands)
{
    // More documents of one and a few lines, so that rows read past one key reach past several.
    {
        Cursor c(*ws, "GK", "PROMGK");
        int zap = 200;
        ws->atomically([&] {
            for (const auto& [document, lines] : {std::pair{"N4", 1}, {"N5", 1}, {"N6", 20}, {"N7", 2}, {"N8", 1}})
                for (int i = 0; i < lines; ++i)
                    c.appendRow(documentLine(zap++, QString::fromLatin1(document)));
            return true;
        });
    }
    Cursor stepping(*ws, "GK", "PROMGK");
    stepping.setOrder("sif_nal");
    const QStringList keys{"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N4", "N45", "N5", "N0", "N1", "N5", "N6",
                           "N6", "N8", "N9", "N7", "N", "N3"};
    for (int k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE(keys[k].toStdString() + " at " + std::to_string(k));
        Cursor alone(*ws, "GK", "PROMGK");
        alone.setOrder("sif_nal");
        const bool found = alone.seekPast({Value(keys[k])});
        ASSERT_EQ(stepping.seekPast({Value(keys[k])}), found);
        EXPECT_EQ(stepping.recno(), alone.recno());
        EXPECT_EQ(stepping.eof(), alone.eof());
        if (k % 3 == 0 && found) { // a step on from the row sought lands where it lands alone
            EXPECT_EQ(stepping.next(), alone.next());
            EXPECT_EQ(stepping.recno(), alone.recno());
        }
        if (k % 4 == 1) { // the first row is the table's first, not the first read past the key
            ASSERT_TRUE(stepping.first());
            ASSERT_TRUE(alone.first());
            EXPECT_EQ(stepping.recno(), alone.recno());
        }
        if (k == 10) { // a line of N4 written meanwhile is seen by the next seek
            Cursor w(*ws, "GK", "PROMGK");
            w.appendRow(documentLine(199, QStringLiteral("N35")));
        }
    }
}
