/*
 * Prints the VAT books from a temporary database and checks the text that comes out, then checks
 * the print bounds, the printed mark and the numbering of new entries. Books creates the database,
 * attaches it as KPI and fills the received book through a cursor; its dump reads a book through a
 * query source, binds the shipped layout to that source's fields and turns the run into plain
 * text. The tests search that text or call the domain functions on the same workspace. Each test
 * builds its own Books, so no entries pass from one to another.
 */
#include "ReportFixture.h"

#include "domain/common/Records.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/TextDump.h"
#include "report/VatBookReports.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace gk;
using domain::VatBook;
using engine::Value;

namespace {

const QString Shipped = QStringLiteral(GK_SHIPPED_REPORTS);

// A VAT-book database of its own, attached as KPI.
struct Books {
    // Declared before the workspace and so destroyed after it: the database is let go before its
    // folder is removed.
    QTemporaryDir dir;
    engine::Workspace ws;

    Books()
    {
        const QString path = schema::databaseFile(dir.path(), schema::Database::Kpi);
        schema::createDatabase(schema::Database::Kpi, path);
        ws.attach(path, "KPI");
    }

    // Entries 1..n of the received book, each worth 120.00 = 100.00 + 20.00, received on
    // consecutive days from 1 March 2024.
    void received(int n)
    {
        engine::Cursor c(ws, "KPI", "KNJIGAPR");
        ws.atomically([&] {
            // Entry i falls on day i of March for small n, so entry 5 is dated 5 March; 80 entries
            // run to 19 May.
            for (int i = 1; i <= n; ++i)
                domain::appendRecord(c, {{"zap_st", Value::integer(i)},
                                         {"datum_pre", Value(QDate(2024, 3, 1).addDays(i - 1))},
                                         {"naz_pp", Value("DOBAVITELJ")},
                                         {"promet", test::money(12000)},
                                         {"promet_bre", test::money(10000)},
                                         {"davek_dz_19", test::money(2000)},
                                         {"davek", test::money(2000)}});
            return true;
        });
    }

    // Without a condition the whole book is printed. The report name must be one that belongs to a
    // VAT book, because the lookup is dereferenced unchecked.
    QString dump(const QString& report, const engine::Condition& condition = {})
    {
        const VatBook book = *report::vatBookOfReport(report);
        // The source has to exist first: the layout is bound to its fields, and the run then reads
        // its rows.
        report::QuerySource source(ws.connection(), report::vatBookQuery(book), condition);
        report::ReportRun run(report::loadLayout(report::findLayout({Shipped}, report), source.fields(),
                                                 report::reportVariables({})),
                              source, {report::Form::Detailed, QDate(2024, 6, 30)});
        return report::dumpReport(run);
    }
};

} // namespace

TEST(VatBookReports, EveryBooksLayoutBindsToItsRows)
{
    Books b;
    // The books have no entries here, so this is about loading and binding the layouts; the
    // report's name is added to a failure.
    for (const char* report : {"knjigapr", "knjigaprold", "knjigair", "knjigapreu", "knjigaireu", "knjigauv"})
        EXPECT_NO_THROW(b.dump(report)) << report;
}

TEST(VatBookReports, ALongBookCarriesItsSumsFromPageToPageAndTotalsThem)
{
    Books b;
    b.received(80);
    const QStringList pages = b.dump("knjigapr").split(u'\f');
    // An assertion and not an expectation, since pages[1] is read below.
    ASSERT_GE(pages.size(), 2);
    // The first page ends in the sums so far, the next begins with them.
    EXPECT_TRUE(pages[0].contains("Prenos"));
    EXPECT_TRUE(pages[1].contains("Prenos"));
    const QString last = pages.last();
    // The line break in the search text finds the word only at the start of a line, and the + 1
    // steps over that break. If there is no such line, indexOf gives -1 and the page's first line
    // is checked instead.
    const QString totals = last.mid(last.indexOf("\nSkupaj") + 1).section(u'\n', 0, 0);
    EXPECT_TRUE(totals.contains("9.600,00")) << totals.toStdString();  // 80 x 120.00
    EXPECT_TRUE(totals.contains("8.000,00")) << totals.toStdString();  // 80 x 100.00
    EXPECT_TRUE(totals.contains("1.600,00")) << totals.toStdString();  // 80 x 20.00
    EXPECT_TRUE(last.contains("Število knjižb: 80"));
}

TEST(VatBookReports, TheBoundsAndTheUnprintedChoiceNarrowTheBook)
{
    Books b;
    b.received(5);
    {
        // Entry 2 printed before.
        engine::Cursor c(b.ws, "KPI", "KNJIGAPR");
        c.setOrder("zap_st");
        // The seek goes by the order set just before and leaves the cursor on the row that
        // setValue changes.
        ASSERT_TRUE(c.seek({Value::integer(2)}));
        c.setValue("izpisan", Value(true));
    }
    // Each bound drops one entry of the five: the number drops 5, the date drops 1 (1 March) and
    // the unprinted choice drops 2.
    report::VatPrintBounds bounds;
    bounds.numberTo = 4;
    bounds.dateFrom = QDate(2024, 3, 2);
    bounds.onlyUnprinted = true;
    const engine::Condition condition = report::vatPrintCondition(VatBook::Received, bounds);
    EXPECT_TRUE(b.dump("knjigapr", condition).contains("Število knjižb: 2")); // 3 and 4
    EXPECT_TRUE(domain::hasEntries(b.ws, VatBook::Received, condition));
    // Marking makes the two entries fail the condition that selected them, so the same condition
    // finds nothing afterwards.
    EXPECT_EQ(domain::markPrinted(b.ws, VatBook::Received, condition), 2);
    EXPECT_FALSE(domain::hasEntries(b.ws, VatBook::Received, condition));
    // A book without the flag takes no part in the unprinted choice and marks nothing.
    EXPECT_EQ(report::vatPrintCondition(VatBook::ReceivedEu, bounds).sql,
              report::vatPrintCondition(VatBook::ReceivedEu, {0, 4, QDate(2024, 3, 2), {}, {}, {}, false}).sql);
    EXPECT_EQ(domain::markPrinted(b.ws, VatBook::ReceivedEu, {}), 0);
}

TEST(VatBookReports, ANewNumberIsAboveEveryKeptNumberOnlyWhereTheNumberIsAKey)
{
    Books b;
    for (const char* table : {"KNJIGAPR", "KNJIGAPREU"}) {
        engine::Cursor c(b.ws, "KPI", table);
        b.ws.atomically([&] {
            for (int i = 1; i <= 3; ++i)
                domain::appendRecord(c, {{"zap_st", Value::integer(i)}, {"sif_ob", Value("01")}});
            return true;
        });
        c.setOrder("zap_st");
        ASSERT_TRUE(c.seek({Value::integer(3)}));
        c.deleteRow();
    }
    // Number 3 was deleted from both filled books. The received book gives it out again, the EU
    // book goes on to 4, and the empty import book starts at 1.
    EXPECT_EQ(domain::nextEntryNumber(b.ws, VatBook::Received), 3);
    EXPECT_EQ(domain::nextEntryNumber(b.ws, VatBook::ReceivedEu), 4);
    EXPECT_EQ(domain::nextEntryNumber(b.ws, VatBook::Import), 1);
}
