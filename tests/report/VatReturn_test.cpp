/*
 * Checks the figures of the VAT return and its printed form against entries written into a
 * temporary VAT-book database. Kpi owns that database; tests write entries through its books, and
 * figures or report then sets the period on the connection and reads the return as a single row. A
 * table of cases covers single figures and the two VAT sums, one fresh database per case. The
 * remaining tests cover a change of period, the use of the date indexes, the full printed text and
 * a return that ends in an excess.
 */
#include "ReportFixture.h"
#include "VatBooks.h"

#include "domain/vat/VatReturn.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/TextDump.h"
#include "report/VatReturnReport.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace gk;
using engine::Value;
using test::VatBooks;

namespace {

const QDate First(2026, 1, 1);
const QDate Last(2026, 1, 31);
// Before and After lie outside the period. An entry with one date inside and the other outside
// shows which of the two decides.
const QDate Before(2025, 12, 28);
const QDate After(2026, 2, 2);
const QDate Inside(2026, 1, 15);

// A ledger folder's VAT-book database alone, as the return's dialog opens it.
struct Kpi {
    // The order of these members matters: the folder must exist before the workspace is opened in
    // it, and the workspace before books takes a reference to it. Destruction runs the other way,
    // so the workspace goes before its folder.
    QTemporaryDir dir;
    std::unique_ptr<engine::Workspace> ws;
    VatBooks books;

    Kpi() : ws(open(dir.path())), books(*ws) {}

    // Static because it runs while the members are still being initialised; it uses nothing but
    // the folder it is given.
    static std::unique_ptr<engine::Workspace> open(const QString& folder)
    {
        const QString path = schema::databaseFile(folder, schema::Database::Kpi);
        schema::createDatabase(schema::Database::Kpi, path);
        auto ws = std::make_unique<engine::Workspace>(QStringLiteral("vat-test"));
        ws->attach(path, QStringLiteral("KPI"));
        return ws;
    }

    // The return's one row over the period, as the report reads it.
    QList<Value> figures(const QDate& first = First, const QDate& last = Last)
    {
        // The query takes no dates. The period reaches it through the connection, so this call
        // must come first and on the same connection; an empty result means that it succeeded.
        EXPECT_FALSE(domain::prepareVatReturn(ws->connection(), {first, last}).has_value());
        report::QuerySource source(ws->connection(), report::vatReturnQuery());
        // Kept for figure(), which gets only the row and needs the names to find a column. A row
        // must therefore be looked up after the figures() call that made it.
        m_fields = source.fields();
        EXPECT_TRUE(source.next());
        // Taken before the next call to next(), which moves the source on to show that no second
        // row follows.
        QList<Value> row = source.row();
        EXPECT_FALSE(source.next()) << "the return has one row";
        return row;
    }

    // An unknown column gives a text instead of an amount, so the comparison fails and names the
    // missing column.
    QString figure(const QList<Value>& row, const QString& column) const
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name == column)
                return row[i].toDecimal().toString();
        return QStringLiteral("no column ") + column;
    }

    QString report(const QDate& first, const QDate& last)
    {
        EXPECT_FALSE(domain::prepareVatReturn(ws->connection(), {first, last}).has_value());
        report::QuerySource source(ws->connection(), report::vatReturnQuery());
        report::Variables vars = report::reportVariables({});
        // Fixed company details, set before the layout is loaded with them, keep the printed text
        // the same on every run.
        vars.set("naz_po", QStringLiteral("VZOREC D.O.O."));
        vars.set("nas_po", QStringLiteral("Slovenska cesta 1"));
        vars.set("posta_po", QStringLiteral("1000"));
        vars.set("kraj_po", QStringLiteral("Ljubljana"));
        vars.set("davcna_st", QStringLiteral("SI12345678"));
        vars.set("maticna_sr", QStringLiteral("1234567000"));
        const auto layout = report::loadLayout(
            report::findLayout({QStringLiteral(GK_SHIPPED_REPORTS)}, "knjigaddv"), source.fields(), vars);
        // The report date is fixed as well; today's date would make the golden text depend on the
        // day of the run.
        report::ReportRun run(layout, source, {report::Form::Detailed, QDate(2026, 2, 10)});
        run.numberPages();
        return report::dumpReport(run);
    }

private:
    QList<engine::FieldDef> m_fields;
};

// One row of the table below. The amount is compared as text, so it needs its two decimals. The
// name becomes part of the test's name and must be unique and made of letters, digits or
// underscores.
struct FigureCase {
    const char* name;
    std::function<void(VatBooks&)> entries;
    const char* column;
    const char* amount; // the figure over January 2026
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const FigureCase& c, std::ostream* os)
{
    *os << c.name;
}

class VatReturnFigure : public ::testing::TestWithParam<FigureCase> {};

TEST_P(VatReturnFigure, sumsTheEntriesOfItsBookDatedInsideThePeriod)
{
    Kpi kpi;
    GetParam().entries(kpi.books);
    // The arguments are evaluated before figure() is entered, so the field names are already in
    // place when it looks for the column.
    EXPECT_EQ(kpi.figure(kpi.figures(), GetParam().column), QLatin1String(GetParam().amount));
}

// Paired entries carry different amounts, so a wrong choice shows in the sum: in the first case
// the invoice date would give 200.00 and both entries 210.00, not 10.00. The net figure Q21 is
// 120.00 - 20.00 - 5.00 = 95.00.
const FigureCase FigureCases[] = {
    {"issuedBySupplyDateNotInvoiceDate",
     [](VatBooks& b) {
         b.issued(Inside, Before, {{"davek_dz_19", 1000}});
         b.issued(After, Inside, {{"davek_dz_19", 20000}});
     },
     "Q32", "10.00"},
    {"issuedWithoutSupplyDateNotCounted", [](VatBooks& b) { b.issued(QDate(), Inside, {{"promet_dru", 700}}); }, "Q12",
     "0.00"},
    {"receivedByReceiptDateNotInvoiceDate",
     [](VatBooks& b) {
         b.received(Inside, Before, {{"davek_dz_19", 2500}});
         b.received(After, Inside, {{"davek_dz_19", 90000}});
     },
     "Q42", "25.00"},
    {"receivedNetOfTaxAndOfNonDeductibleVat",
     [](VatBooks& b) { b.received(Inside, Inside, {{"promet", 12000}, {"davek", 2000}, {"davek_ne", 500}}); }, "Q21",
     "95.00"},
    {"issuedEuByInvoiceDateNotSupplyDate",
     [](VatBooks& b) {
         // The first date given to a builder is the one that counts. For this book that is the
         // invoice date, while issued() takes the supply date first.
         b.issuedEu(Inside, After, {{"promet_dr", 4000}});
         b.issuedEu(After, Inside, {{"promet_dr", 80000}});
     },
     "Q17", "40.00"},
    {"receivedEuByReceiptDate",
     [](VatBooks& b) {
         b.receivedEu(Inside, Before, {{"promet", 3000}});
         b.receivedEu(Before, Inside, {{"promet", 70000}});
     },
     "Q26", "30.00"},
    {"importByReceiptDateNotSupplyDate",
     [](VatBooks& b) {
         b.imported(Inside, After, {{"promet_uvo", 6000}});
         b.imported(After, Inside, {{"promet_uvo", 60000}});
     },
     "Q22", "60.00"},
    {"firstAndLastDayCountTheDaysAroundDoNot",
     [](VatBooks& b) {
         // Each amount is double the one before, so the sum tells which days were counted: 1.00 +
         // 2.00 = 3.00 for the two edges. Counting 31 December too would give 7.00, and losing the
         // last day 1.00.
         b.issued(First, First, {{"promet_izv", 100}});
         b.issued(Last, Last, {{"promet_izv", 200}});
         b.issued(First.addDays(-1), Inside, {{"promet_izv", 400}});
         b.issued(Last.addDays(1), Inside, {{"promet_izv", 800}});
     },
     "Q13", "3.00"},
    {"deletedEntriesNotCounted",
     [](VatBooks& b) {
         b.received(Inside, Inside, {{"promet_ne", 100}});
         // Counted by mistake, this entry would raise the figure to 51.00.
         b.received(Inside, Inside, {{"promet_ne", 5000}}, true);
     },
     "Q23", "1.00"},
    {"aBookWithoutEntriesGivesZero", [](VatBooks& b) { b.issued(Inside, Inside, {{"promet_bre", 100}}); }, "Q44",
     "0.00"},
    {"outputVatAddsTheFiguresThirtyOneToThirtySeven",
     [](VatBooks& b) {
         // Every wanted field holds its own power of two: 1 + 2 + 4 + 8 + 16 + 32 = 63 cents. A
         // missing one can be read from the result, as 0.47 means that ddv2 was left out. The
         // fields with 9900 must stay out and would add 99.00 each.
         b.issued(Inside, Inside,
                  {{"davek_dz_8", 1}, {"davek_dz_19", 2}, {"davek_nz_8", 4}, {"davek_nz_19", 8}, {"promet_dz_19", 9900}});
         b.receivedEu(Inside, Inside, {{"ddv2", 16}, {"ddv1", 32}, {"ddv_ne2", 9900}});
     },
     "davek_obr", "0.63"},
    {"inputVatAddsTheFiguresFortyOneToFortyEight",
     [](VatBooks& b) {
         // The same scheme up to 256 gives 511 cents. The EU fields change sides: ddv_ne2 counts
         // here and ddv2 must not, the reverse of the output sum.
         b.received(Inside, Inside,
                    {{"davek_dz_8", 1}, {"davek_dz_19", 2}, {"davek_pa", 4}, {"davek_nz_19", 8}, {"davek_nz_8", 16},
                     {"davek", 9900}});
         b.imported(Inside, Inside, {{"promet_u19", 32}, {"davek_uv", 64}, {"promet_uvo", 9900}});
         b.receivedEu(Inside, Inside, {{"ddv_ne2", 128}, {"ddv_ne1", 256}, {"ddv2", 9900}});
     },
     "davek_odb", "5.11"},
};

INSTANTIATE_TEST_SUITE_P(VatReturn, VatReturnFigure, ::testing::ValuesIn(FigureCases),
                         [](const ::testing::TestParamInfo<FigureCase>& c) { return std::string(c.param.name); });

TEST(VatReturn, anotherPeriodOnTheSameConnectionSumsItsOwnEntries)
{
    Kpi kpi;
    kpi.books.issued(Inside, Inside, {{"promet_dru", 100}});
    kpi.books.issued(After, After, {{"promet_dru", 200}});
    EXPECT_EQ(kpi.figure(kpi.figures(), "Q12"), "1.00");
    // The second period replaces the first: February alone gives 2.00, where a leftover January
    // would give 1.00 and both months 3.00.
    const QList<Value> february = kpi.figures(QDate(2026, 2, 1), QDate(2026, 2, 28));
    EXPECT_EQ(kpi.figure(february, "Q12"), "2.00");
    EXPECT_EQ(february[0].toDate(), QDate(2026, 2, 1));
    EXPECT_EQ(february[1].toDate(), QDate(2026, 2, 28));
}

TEST(VatReturn, everyBookIsReadThroughTheIndexOfItsDate)
{
    Kpi kpi;
    // Sets a period on the connection before the view is planned.
    kpi.figures();
    const engine::QueryPlan plan =
        kpi.ws->connection().queryPlan("SELECT * FROM " + QString::fromLatin1(schema::VatReturnView));
    // Each book with the date that decides whether its entries count. A search through that date's
    // index must be in the plan, and a scan of the book must not.
    const std::pair<const char*, const char*> dated[] = {{"KNJIGAIR", "datum_dob"},
                                                         {"KNJIGAPR", "datum_pre"},
                                                         {"KNJIGAIREU", "datum_dok"},
                                                         {"KNJIGAPREU", "datum_pre"},
                                                         {"KNJIGAUV", "datum_pre"}};
    for (const auto& [book, field] : dated) {
        EXPECT_TRUE(plan.searches(engine::indexName(book, field))) << book << ":\n" << plan.text.toStdString();
        EXPECT_FALSE(plan.scans(book)) << plan.text.toStdString();
    }
}

// Every book with an entry in January and one outside it, the import book empty: the return
// as printed, with the balance to pay.
TEST(VatReturn, printsTheReturnAsItsGoldenText)
{
    Kpi kpi;
    VatBooks& b = kpi.books;
    // Invoiced in December but supplied in January, so it counts. With the two entries below that
    // carry output VAT, the sum is 2000.00 + 85.00 + 400.00 = 2485.00; the input VAT is 600.00 +
    // 400.00 = 1000.00, which leaves 1485.00 to pay.
    b.issued(QDate(2026, 1, 10), QDate(2025, 12, 30),
             {{"promet", 1220000}, {"promet_dz_19", 1000000}, {"davek_dz_19", 200000}, {"promet_dz_8", 0}});
    b.issued(QDate(2026, 1, 31), QDate(2026, 1, 31),
             {{"promet", 108500}, {"promet_nz_8", 100000}, {"davek_nz_8", 8500}});
    b.issued(QDate(2026, 1, 20), QDate(2026, 1, 20), {{"promet", 50000}, {"promet_izv", 50000}});
    // Supplied one day after the period, so it stays out in spite of its January invoice.
    b.issued(QDate(2026, 2, 1), QDate(2026, 1, 25), {{"promet", 99900}, {"promet_dru", 99900}});
    b.received(QDate(2026, 1, 12), QDate(2026, 1, 5),
               {{"promet", 366000}, {"promet_bre", 300000}, {"davek", 66000}, {"davek_dz_19", 60000},
                {"davek_ne", 6000}});
    b.received(QDate(2026, 1, 15), QDate(2026, 1, 15), {{"promet", 120000}, {"promet_os", 120000}, {"davek", 0}});
    // Counts by its January invoice although the supply is in February.
    b.issuedEu(QDate(2026, 1, 18), QDate(2026, 2, 3), {{"promet_op", 400000}, {"promet_tr", 25000}});
    b.receivedEu(QDate(2026, 1, 22), QDate(2026, 1, 20),
                 {{"promet", 200000}, {"promet_tr", 50000}, {"ddv2", 40000}, {"ddv_ne2", 40000}});
    test::expectGolden("knjigaddv.txt", kpi.report(First, Last));
}

TEST(VatReturn, moreInputThanOutputVatIsAnExcessToReclaim)
{
    Kpi kpi;
    kpi.books.issued(Inside, Inside, {{"davek_dz_19", 10000}});
    // 250.50 of input less 100.00 of output VAT leaves the excess of 150.50.
    kpi.books.received(Inside, Inside, {{"davek_dz_19", 25050}});
    const QString text = kpi.report(First, Last);
    // The plus sign allows any number of spaces before the amount, so the column's width doesn't
    // matter; the line break makes the amount the end of its line.
    EXPECT_TRUE(text.contains(QRegularExpression("Presežek DDV za vračilo +150,50\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains("Obveznost")) << text.toStdString();
}

} // namespace
