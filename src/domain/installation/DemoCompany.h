#pragma once

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// Fills a new installation with a small Slovenian company to explore: the chart of accounts
// with synthetic accounts and balance-sheet and income-statement positions, periods, cost
// centres, payment terms, partners, interest rates and a few balanced journal documents with
// their open items. The workspace has PODA, SIFRANTI and GK attached; the caller's
// transaction makes it all or nothing.
void fillDemoCompany(engine::Workspace& ws, int year);

} // namespace gk::domain
