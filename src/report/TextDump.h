#pragma once

#include "report/ReportRun.h"

#include <QString>

namespace gk::report {

// Plain text of what a report prints, in monospaced columns: each page's lines with trailing
// blanks removed, pages separated by a form feed on a line of its own.
QString pageText(const Page& page);
// Runs the report from where `run` stands to its end.
QString dumpReport(ReportRun& run);

} // namespace gk::report
