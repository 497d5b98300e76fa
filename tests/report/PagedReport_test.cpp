/*
 * Checks the preview's paging: pages come out as a straight run prints them, reading few rows,
 * going back and forth at will, and without holding the database between pages. open() wraps a
 * query source in a CountingSource and hands it to a PagedReport; the tests compare its pages with
 * those of allPages() and watch the counter. Other tests drive the query source directly to see
 * how it resumes.
 */
#include "ReportFixture.h"

#include "report/PagedReport.h"
#include "report/TextDump.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace gk;

namespace {

constexpr int Rows = 1000;

// One account per ten lines, so group breaks fall everywhere on the pages.
struct Journal : test::Ledger {
    explicit Journal(int lines = Rows)
    {
        QList<QList<std::pair<const char*, engine::Value>>> rows;
        for (int i = 1; i <= lines; ++i)
            rows << QList<std::pair<const char*, engine::Value>>{
                {"zap_st", engine::Value::integer(i)},
                {"sif_kon", QString::number(1000 + i / 10)},
                {"debet", test::money(i * 101)},
                {"tekst", QString("Vrstica %1").arg(i)}};
        add("GK", "PROMGK", rows);
    }
};

struct Preview {
    test::CountingSource* counter;
    std::unique_ptr<report::PagedReport> report;
};

Preview open(Journal& db)
{
    auto counting = std::make_unique<test::CountingSource>(
        std::make_unique<report::QuerySource>(db.connection(), test::linesByAccount()));
    // The counter is a plain pointer to the source that the report is about to own, taken before
    // the move. It is valid only as long as p.report lives.
    Preview p{counting.get(), nullptr};
    const auto layout = test::testLayout("carried", counting->fields());
    p.report = std::make_unique<report::PagedReport>(layout, std::move(counting), report::RunOptions{});
    return p;
}

QList<QString> allPages(Journal& db)
{
    report::QuerySource source(db.connection(), test::linesByAccount());
    report::ReportRun run(test::testLayout("carried", source.fields()), source, {});
    QList<QString> pages;
    while (std::optional<report::Page> p = run.nextPage())
        pages << report::pageText(*p);
    return pages;
}

TEST(PagedReport, theFirstPageReadsOnlyTheRowsItShows)
{
    Journal db;
    Preview p = open(db);
    const report::Page* first = p.report->page(1);
    ASSERT_NE(first, nullptr);
    // 11 body lines on page 1: fewer rows than that, plus the one that did not fit.
    EXPECT_LE(p.counter->pulled, 12);
    EXPECT_EQ(report::pageText(*first), allPages(db).first());
    // The count stays 0 until the end of the rows has been reached.
    EXPECT_EQ(p.report->pageCount(), 0);
}

TEST(PagedReport, goingBackRendersAPageAgainFromItsStartOnly)
{
    Journal db;
    const QList<QString> expected = allPages(db);
    Preview p = open(db);
    ASSERT_NE(p.report->page(5), nullptr);
    const std::int64_t afterFive = p.counter->pulled;
    // Five pages of at most 11 rows and the one row that did not fit: 56. Page 2 may then cost at
    // most 11 more, which leaves no room for reading page 1 again.
    EXPECT_LE(afterFive, 5 * 11 + 1);

    const report::Page* two = p.report->page(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(report::pageText(*two), expected[1]);
    EXPECT_LE(p.counter->pulled - afterFive, 11);

    const report::Page* six = p.report->page(6);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(report::pageText(*six), expected[5]);
}

TEST(PagedReport, theLastPageIsKnownOnlyOnceReached)
{
    Journal db;
    const QList<QString> expected = allPages(db);
    Preview p = open(db);
    const int last = static_cast<int>(expected.size());
    const report::Page* page = p.report->page(last);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(report::pageText(*page), expected.last());
    EXPECT_EQ(p.report->pageCount(), last);
    EXPECT_TRUE(p.report->isLast(last));
    EXPECT_EQ(p.report->page(last + 1), nullptr);
    // Each row was pulled once on the way to the end, and asking for a page past the last pulled
    // nothing more.
    EXPECT_EQ(p.counter->pulled, Rows);
}

TEST(PagedReport, aResumedPageSeeksPastTheLastRowsKey)
{
    Journal db;
    report::QuerySource source(db.connection(), test::linesByAccount());
    ASSERT_TRUE(source.next());
    ASSERT_TRUE(source.next());
    const QString sql = source.sql(source.position());
    // The record number has to be part of the key: rows 1 to 9 share account 1000, so after row 2
    // a condition on sif_kon alone would skip rows 3 to 9.
    EXPECT_TRUE(sql.contains("(\"sif_kon\", \"_recno\") > (?, ?)")) << sql.toStdString();
    EXPECT_FALSE(sql.contains("OFFSET"));
    source.restart(source.position());
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.row()[0].toInteger(), 3);
}

TEST(PagedReport, aResumedRunWithoutAKeySkipsTheRowsAlreadyRead)
{
    Journal db;
    report::RowQuery query = test::linesByAccount();
    query.keyed = false;
    report::QuerySource source(db.connection(), query);
    ASSERT_TRUE(source.next());
    ASSERT_TRUE(source.next());
    // Without a key the position falls back on the number of rows read, here two.
    EXPECT_TRUE(source.sql(source.position()).contains("OFFSET 2"));
    source.restart(source.position());
    int rest = 0;
    ASSERT_TRUE(source.next());
    EXPECT_EQ(source.row()[0].toInteger(), 3);
    // Row 3 is already current, so it is counted before the next read: rows 3 to 1000 make 998.
    do
        ++rest;
    while (source.next());
    EXPECT_EQ(rest, Rows - 2);
}

TEST(PagedReport, betweenPagesTheDatabaseStaysFreeForWriters)
{
    Journal db;
    Preview p = open(db);
    ASSERT_NE(p.report->page(1), nullptr);
    // Another workstation writes while the preview shows page 1; it must not find the file
    // held by the preview's statement.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.gkPath.toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE asks for the write lock at once. No busy timeout is set on this connection,
    // so a lock still held shows as an error here and not as a wait.
    const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE PROMGK SET tekst = 'X' WHERE zap_st = 1; COMMIT;",
                                nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
    EXPECT_NE(p.report->page(2), nullptr);
}

// Past a few hundred pages only some page starts are kept: any page is still the page a
// straight run prints, and reaching one lays out no more than a couple of pages before it.
TEST(PagedReport, aLongReportReachesAnyPageFromANearbyStart)
{
    Journal db(7000);
    const QList<QString> expected = allPages(db);
    ASSERT_GT(expected.size(), 600);
    Preview p = open(db);
    const int last = static_cast<int>(expected.size());
    // Going to the end first makes the report pass all page starts, so the jumps below depend on
    // the ones it kept.
    ASSERT_NE(p.report->page(last), nullptr);
    EXPECT_LE(p.report->startsKept(), 512);
    for (int number : {1, 2, 301, 302, 517, 600, last - 1, 3}) {
        const std::int64_t before = p.counter->pulled;
        const report::Page* page = p.report->page(number);
        ASSERT_NE(page, nullptr) << number;
        EXPECT_EQ(report::pageText(*page), expected[number - 1]) << number;
        EXPECT_LE(p.counter->pulled - before, 2 * 11 + 1) << number;
    }
}

} // namespace
