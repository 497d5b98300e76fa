#pragma once

#include <QString>

namespace gk::app {

struct Session;

// The VAT books' database KPI of the run's business year, beside GK.
QString vatBooksPath(const Session& session);
// The run's workspace, which the reports read, opens KPI the first time a VAT book is
// printed; it stays open for the run like GK.
void ensureVatBooksForReports(Session& session);

} // namespace gk::app
