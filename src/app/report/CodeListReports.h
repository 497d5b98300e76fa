#pragma once

#include "report/Layout.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace gk::app {
class MainWindow;
}

namespace gk::app::reports {

class ReportOutputs;
class ReportPreview;

// "Izpis" of a code list's page "Izpisi": previews `reportName` (kopl, sikopl, part, stm,
// valu, obdo, UPOR) over the rows of `table` whose `keyField` is one of `keys`, in the order
// of that field. The keys are bound parameters. Nothing happens when no key is chosen; null
// when nothing ran.
ReportPreview* previewCodeList(MainWindow& window, const QString& reportName, const QString& table,
                               const QString& keyField, const QStringList& keys);

// The same printout printed, after the printer choice; false when nothing ran or it was
// cancelled or refused.
bool printCodeList(MainWindow& window, const QString& reportName, const QString& table, const QString& keyField,
                   const QStringList& keys, std::shared_ptr<ReportOutputs> outputs = nullptr);

// A report over the data the program keeps for its name (a ledger view such as the journal
// `gkdnev`), without a condition.
ReportPreview* previewNamedReport(MainWindow& window, const QString& reportName,
                                  report::Form form = report::Form::Detailed);
// The same report printed, after the printer choice; false when cancelled or refused.
bool printNamedReport(MainWindow& window, const QString& reportName, report::Form form = report::Form::Detailed,
                      std::shared_ptr<ReportOutputs> outputs = nullptr);

} // namespace gk::app::reports
