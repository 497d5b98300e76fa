/*
 * Prints the open-item reports from one small set of PROMSA items and checks them against golden
 * texts, against the ageing computed in the domain code, and for their page layout. The OpenItems
 * fixture writes the company, the partners and the items; dump() then takes a report's query and
 * own condition from openItemData, joins the user's condition to it and runs the shipped layout.
 * Tests that need rows or pages rather than text build the source and the run themselves.
 */
#include "ReportFixture.h"

#include "domain/openitems/Ageing.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/OpenItemReports.h"
#include "report/TextDump.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

using namespace gk;
using engine::Value;

namespace {

const QString Shipped = QStringLiteral(GK_SHIPPED_REPORTS);
// The reports' reference date is fixed, since both the days overdue and the printed date depend on
// it; with the real date the golden texts would change daily.
const QDate Today(2024, 6, 30);

// Two partners of PART and one code missing from it; items open and closed, due and not,
// one with no due date, one in every age bucket.
struct OpenItems : test::Ledger {
    QString poda;

    OpenItems()
    {
        poda = schema::databaseFile(dir.path(), schema::PodaName);
        schema::createPoda(poda);
        {
            // PODA is filled through a workspace of its own that ends with this block. The reports
            // don't read it through the ledger's workspace: companyVariables gets the file's path.
            engine::Workspace w;
            w.attach(poda, "PODA");
            engine::Cursor c(w, "PODA", "PODA");
            QList<Value> row = engine::blankRow(c.def());
            auto set = [&](const char* f, const QString& v) { row[c.def().fieldIndex(f)] = v; };
            set("naz_po", "VZOREC D.O.O.");
            set("nas_po", "Glavna cesta 1");
            set("posta_po", "1000");
            set("kraj_po", "Ljubljana");
            set("zr_po", "SI56 0201 0001 2345 678");
            set("davcna_st", "SI12345678");
            set("direktor_p", "Janez Novak");
            c.appendRow(row);
        }
        add("SIFRANTI", "PART",
            {{{"sif_pp", "K001"}, {"naz_pp", "KUPEC D.O.O."}, {"nas_pp", "Tržaška 5"}, {"posta_pp", Value::integer(2000)},
              {"kraj_pp", "Maribor"}},
             {{"sif_pp", "D002"}, {"naz_pp", "DOBAVITELJ D.D."}, {"nas_pp", "Čopova 7"}, {"posta_pp", Value::integer(4000)},
              {"kraj_pp", "Kranj"}}});
        // At Today the unpaid items with a past due date are 91 days late (item 1), 46 (item 2),
        // 61 (item 6) and 15 (item 8). Item 5 falls due on 20 July and item 7 has no due date.
        // Items 3 and 4 are an invoice of 300.00 and its payment, tied by document 102 and both
        // closed.
        item(1, "IR1", {2024, 3, 1}, "1200", 100000, 0, "Račun 100", "K001", 100, {2024, 3, 31}, false);
        item(2, "IR2", {2024, 4, 15}, "1200", 25050, 0, "Račun 101", "K001", 101, {2024, 5, 15}, false);
        item(3, "IR3", {2024, 5, 1}, "1200", 30000, 0, "Račun 102", "K001", 102, {2024, 5, 31}, true);
        item(4, "BA1", {2024, 6, 10}, "1200", 0, 30000, "Plačilo 102", "K001", 102, {}, true);
        item(5, "IR4", {2024, 6, 20}, "1200", 123456, 0, "Račun 103", "K001", 103, {2024, 7, 20}, false);
        item(6, "PR1", {2024, 4, 1}, "2200", 0, 50000, "Prejeti račun 55", "D002", 55, {2024, 4, 30}, false);
        item(7, "PR2", {2024, 6, 1}, "2200", 0, 8000, "Prejeti račun 56", "D002", 56, {}, false);
        item(8, "IR5", {2024, 6, 5}, "1200", 9999, 0, "Račun 104", "X999", 104, {2024, 6, 15}, false);
    }

    // Adds one line to PROMSA in a transaction of its own. Amounts are in cents, so 25050 is
    // 250.50, and {} for valuta gives a null date, an item without a due date. Changing an item
    // here changes the golden texts as well.
    void item(int zap, const char* nalog, QDate datum, const char* konto, std::int64_t debet, std::int64_t kredit,
              const char* tekst, const char* partner, int vezni, QDate valuta, bool zaprta)
    {
        add("GK", "PROMSA",
            {{"zap_st", Value::integer(zap)}, {"sif_nal", nalog}, {"datum_nal", datum}, {"sif_kon", konto},
             {"debet", test::money(debet)}, {"kredit", test::money(kredit)}, {"tekst", tekst}, {"sif_up", "ADM"},
             {"sif_pp", partner}, {"veznidok", Value::integer(vezni)}, {"datum_val", valuta}, {"zaprta", zaprta}});
    }

    QString dump(const QString& report, report::Form form, const engine::Condition& user = {})
    {
        const auto data = report::openItemData(report, Today);
        EXPECT_TRUE(data.has_value());
        // The user's condition is joined to the report's own and does not replace it, so a bound
        // can narrow a report but can't bring in items the report leaves out.
        report::QuerySource source(connection(), data->query, report::allOf(user, data->own));
        report::ReportRun run(report::loadLayout(report::findLayout({Shipped}, report), source.fields(),
                                                 report::companyVariables(poda)),
                              source, {form, Today});
        return report::dumpReport(run);
    }
};

// The report name serves twice: openItemData looks up the query by it, and findLayout the layout.
struct Case {
    const char* report;
    report::Form form;
    const char* golden;
};

class OpenItemGolden : public testing::TestWithParam<Case> {};

// Each case builds a fresh database, so no case sees rows that another one added.
TEST_P(OpenItemGolden, printsTheFixtureAsTheGoldenTextSays)
{
    OpenItems db;
    test::expectGolden(GetParam().golden, db.dump(GetParam().report, GetParam().form));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, OpenItemGolden,
    testing::Values(Case{"sadnev", report::Form::Detailed, "sadnev.txt"},
                    Case{"sakart", report::Form::Detailed, "sakart.txt"},
                    Case{"sakart", report::Form::Summary, "sakart_summary.txt"},
                    Case{"sapromet", report::Form::Detailed, "sapromet.txt"},
                    Case{"sapromet", report::Form::Summary, "sapromet_summary.txt"},
                    Case{"saodprte", report::Form::Detailed, "saodprte.txt"},
                    Case{"sazaprte", report::Form::Detailed, "sazaprte.txt"},
                    Case{"saopomin", report::Form::Detailed, "saopomin.txt"},
                    Case{"saiop", report::Form::Detailed, "saiop.txt"},
                    Case{"sastarost", report::Form::Detailed, "sastarost.txt"},
                    Case{"sastarost", report::Form::Summary, "sastarost_summary.txt"}),
    [](const testing::TestParamInfo<Case>& param) {
        // gtest needs a distinct name for each case, and sakart, sapromet and sastarost run in
        // both forms; the suffix gives sakart and sakart_summary.
        return std::string(param.param.report) + (param.param.form == report::Form::Summary ? "_summary" : "");
    });

// The ageing report sums in SQL what the review's chart sums: each partner's row holds the
// same five bands, and the user's bounds narrow the lines before they are added up.
TEST(OpenItemReports, theAgeingRowsAgreeWithTheReviewsAgeingOfEachPartner)
{
    OpenItems db;
    // The one item on account 1300, 141 days overdue at Today. It gives the bounded pass a row for
    // K001 and leaves D002 without one.
    db.item(9, "IR6", {2024, 1, 10}, "1300", 7000, 0, "Račun 105", "K001", 105, {2024, 2, 10}, false);
    const auto data = report::openItemData("sastarost", Today);
    for (const bool bounded : {false, true}) {
        report::OpenItemBounds bounds;
        if (bounded)
            bounds.kontoFrom = bounds.kontoTo = "1300";
        report::QuerySource rows(db.connection(), data->query, report::allOf(report::openItemCondition(bounds), data->own));
        const auto at = [&](const char* name) {
            for (int i = 0; i < rows.fields().size(); ++i)
                if (rows.fields()[i].name == QLatin1String(name))
                    return i;
            ADD_FAILURE() << name;
            return 0;
        };
        QStringList partners;
        while (rows.next()) {
            const QString partner = rows.row()[at("sif_pp")].toText().trimmed();
            partners << partner;
            // partnerAgeing takes no account bounds: for K001 it would also add the items on 1200,
            // while the bounded row holds just the 70.00 of account 1300. This pass therefore
            // checks only which partners appear.
            if (bounded)
                continue;
            const domain::Ageing expected = domain::partnerAgeing(*db.ws, partner, Today);
            // The order must be that of expected.bands, because the two are compared by index.
            const char* bands[] = {"nezap", "do30", "do60", "do90", "nad90"};
            for (int b = 0; b < domain::AgeBandCount; ++b)
                EXPECT_EQ(rows.row()[at(bands[b])].toDecimal(), expected.bands[b]) << partner.toStdString() << " " << b;
            EXPECT_EQ(rows.row()[at("skupaj")].toDecimal(), expected.total()) << partner.toStdString();
        }
        // X999 is missing from PART and has no row of the report, as in every partner printout.
        EXPECT_EQ(partners, bounded ? QStringList{"K001"} : (QStringList{"D002", "K001"})) << bounded;
    }
}

TEST(OpenItemReports, theUsersBoundsNarrowTheReportsOwnSelection)
{
    OpenItems db;
    report::OpenItemBounds bounds;
    // Document 102 has two lines, both closed, so the report of closed items shows the payment.
    // The open one must stay empty of invoices: were its own condition lost, "Račun 102" would be
    // printed.
    bounds.vezniFrom = bounds.vezniTo = 102; // an item closed in full
    const engine::Condition user = report::openItemCondition(bounds);
    EXPECT_TRUE(db.dump("sazaprte", report::Form::Detailed, user).contains("Plačilo 102"));
    EXPECT_FALSE(db.dump("saodprte", report::Form::Detailed, user).contains("Račun"));
}

// A letter that runs onto a second page numbers its own pages; the next partner's starts at 1.
TEST(OpenItemReports, eachLetterNumbersItsOwnPages)
{
    OpenItems db;
    // 82 more items for D002, enough to push its letter onto a second page. K001 follows with a
    // letter of one page, which gives 1, 2, 1; X999 is not in PART and gets no letter.
    for (int i = 9; i <= 90; ++i)
        db.item(i, "IR9", {2024, 1, 10}, "1200", 100, 0, "Vrstica", "D002", 200 + i, {2024, 2, 10}, false);
    const QString text = db.dump("saiop", report::Form::Detailed);
    const QStringList pages = text.split(QChar(u'\f'));
    QStringList numbers;
    for (const QString& page : pages) {
        // The page number is whatever follows "Stran " in the first non-empty line of the page.
        const QString first = page.section(u'\n', 0, 0, QString::SectionSkipEmpty);
        numbers << first.section(QStringLiteral("Stran "), 1).trimmed();
    }
    EXPECT_EQ(numbers, (QStringList{"1", "2", "1"})) << text.toStdString();
}

// A long detailed journal printed: the heading on its first page only, and the room it
// leaves on the pages after goes to rows.
TEST(OpenItemReports, aHeadingOnceRunPrintsTheHeadingOnTheFirstPageOnly)
{
    OpenItems db;
    // 112 extra lines, so that page 2 is full in both passes; on a page only partly filled, the
    // room gained from the heading would not show up as more rows.
    for (int i = 9; i <= 120; ++i)
        db.item(i, "IR9", {2024, 6, 1}, "1200", 100, 0, "Vrstica", "K001", i, {}, false);
    const auto data = report::openItemData("sadnev", Today);
    QList<int> rowsOnPage2;
    for (bool once : {false, true}) {
        report::QuerySource source(db.connection(), data->query, data->own);
        report::RunOptions options{report::Form::Detailed, Today};
        options.headingOnce = once;
        report::ReportRun run(report::loadLayout(report::findLayout({Shipped}, "sadnev"), source.fields(),
                                                 report::companyVariables(db.poda)),
                              source, options);
        const auto first = run.nextPage();
        const auto second = run.nextPage();
        ASSERT_TRUE(first && second);
        const auto has = [](const report::Page& p, const QString& text) {
            for (const report::PageLine& l : p.lines)
                if (l.text.contains(text))
                    return true;
            return false;
        };
        EXPECT_TRUE(has(*first, "PROMET SALDAKONTOV"));
        EXPECT_EQ(has(*second, "PROMET SALDAKONTOV"), !once);
        EXPECT_EQ(has(*second, "Zap. št."), !once);
        int rows = 0;
        for (const report::PageLine& l : second->lines)
            rows += l.text.contains("Vrstica") ? 1 : 0;
        rowsOnPage2 << rows;
    }
    EXPECT_EQ(rowsOnPage2[1], rowsOnPage2[0] + 8); // six header lines, the headings and their rule
}

} // namespace
