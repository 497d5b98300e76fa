/*
 * Puts the ledger filter to work for the general ledger's reports: both buttons build a fresh
 * request from the window's present state and pass it to a ReportRunner, one to preview it and the
 * other to print it.
 */
#include "app/ledger/Promgkiz.h"

#include "app/shell/MainWindow.h"

namespace gk::app {

Promgkiz::Promgkiz(MainWindow& main) : Gkfilter(main, report::promgkizChoices())
{
    setObjectName(QStringLiteral("PROMGKIZ"));
    setWindowTitle(QStringLiteral("Izpisi glavne knjige"));
}

reports::ReportRequest Promgkiz::request() const
{
    const report::LedgerChoice& c = choice();
    const std::optional<report::LedgerData> ledger = report::ledgerData(c.report);
    // One filter gives both the condition that selects the rows and the words that describe the
    // bounds.
    const report::LedgerFilter filter = report::ledgerFilter(bounds(), ledger->carried);
    reports::ReportRequest r;
    r.name = c.report;
    r.data = ledger->query;
    r.condition = filter.condition;
    r.form = c.form(kumulativno());
    r.bounds = filter.words;
    return r;
}

void Promgkiz::pregled()
{
    reports::ReportRunner(mainWindow(), m_outputs).preview(request());
}

void Promgkiz::natisni()
{
    reports::ReportRunner(mainWindow(), m_outputs).print(request());
}

} // namespace gk::app
