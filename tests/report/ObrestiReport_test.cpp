/*
 * Computes interest for two partners, stores it and compares the printed obresti layout with a
 * golden text. The fixture adds the PODA and OBRESTI files to the ledger's directory; the test
 * supplies the rows, and dump() reads them back through a query source.
 */
#include "ReportFixture.h"

#include "domain/interest/InterestCalc.h"
#include "domain/interest/InterestStore.h"
#include "report/CompanyData.h"
#include "report/InterestReports.h"
#include "report/LayoutLibrary.h"
#include "report/TextDump.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

using namespace gk;
using domain::RateRow;
using engine::Decimal;

namespace {

const QString Shipped = QStringLiteral(GK_SHIPPED_REPORTS);

// OBRESTI beside a ledger, filled as the calculations fill it: two partners' invoice interest
// across a rate change, then written in one go.
struct Obresti : test::Ledger {
    QString poda;

    Obresti()
    {
        poda = schema::databaseFile(dir.path(), schema::PodaName);
        schema::createPoda(poda);
        // The file has to exist before attachObresti joins it to the workspace, which the Ledger
        // base has already opened.
        schema::createObresti(schema::databaseFile(dir.path(), schema::ObrestiName));
        domain::attachObresti(*ws, dir.path());
    }
    QString dump()
    {
        // The source comes first because the layout is bound to its fields. The fixed date, 2
        // April 2024, keeps the text the same from run to run.
        report::QuerySource source(connection(), report::obrestiQuery());
        report::ReportRun run(report::loadLayout(report::findLayout({Shipped}, "obresti"), source.fields(),
                                                 report::companyVariables(poda)),
                              source, {report::Form::Detailed, QDate(2024, 4, 2)});
        return report::dumpReport(run);
    }
};

} // namespace

TEST(ObrestiReport, printsTheLastCalculation)
{
    Obresti db;
    // The first rate falls from 12.000 to 10.000 on 16 March, so items dated 1 and 11 March and
    // reckoned to the 31st cross the change.
    const domain::RateTable rates({RateRow{QDate(2024, 1, 1), Decimal(12000, 3), Decimal(6000, 3), 365},
                                   RateRow{QDate(2024, 3, 16), Decimal(10000, 3), Decimal(6000, 3), 365}});
    const QDate d(2024, 3, 31);
    auto rows = domain::invoiceInterest(QStringLiteral("K001"),
                                        {{1, Decimal(100, 0), QDate(2024, 3, 1), Decimal(50000, 2), Decimal(0, 2), false},
                                         {2, Decimal(101, 0), QDate(2024, 3, 11), Decimal(0, 2), Decimal(20000, 2), false}},
                                        rates, d, domain::InterestMethod::Navadni, domain::InterestScope::OpenItems)
                    .rows;
    rows += domain::generalInterest({{7, QStringLiteral("D002"), QDate(), QDate(2024, 3, 1), Decimal(50000, 2)}}, rates,
                                    d, domain::InterestMethod::Konformna)
                .rows;
    domain::replaceObresti(*db.ws, rows);
    test::expectGolden("obresti.txt", db.dump());
}
