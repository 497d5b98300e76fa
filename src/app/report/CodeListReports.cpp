/*
 * Turns a report name into a ReportRequest and hands it to ReportRunner, for preview or for print.
 * Code-list reports are limited to the picked keys of one field, after a check that the report
 * fits the table and has that field. Named reports take their data from the catalog and run
 * without a condition. A name that cannot be served is reported to the user, and the caller gets
 * null or false.
 */
#include "app/report/CodeListReports.h"

#include "app/framework/Prompter.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "report/Catalog.h"
#include "schema/Files.h"
#include "schema/Tables.h"

#include <optional>

namespace gk::app::reports {

namespace {

// Any name other than that of Gk counts as Sifranti, so a third database would need its own case
// here.
schema::Database databaseOf(const report::CodeListReport& list)
{
    return list.database == schema::databaseName(schema::Database::Gk) ? schema::Database::Gk
                                                                        : schema::Database::Sifranti;
}

} // namespace

namespace {

// The request of a code list's printout over the picked keys; empty when nothing is to run
// (no key, or a report that does not print that field, which has been said).
std::optional<ReportRequest> codeListRequest(MainWindow& window, const QString& reportName, const QString& table,
                                             const QString& keyField, const QStringList& keys)
{
    if (keys.isEmpty())
        return std::nullopt;
    // An unknown report gives null; the empty definition then lets one test below cover all
    // refusals.
    const report::CodeListReport* list = report::codeListReport(reportName);
    const engine::TableDef def =
        list ? schema::tableOf(databaseOf(*list), list->table) : engine::TableDef{};
    // The null test must stay first, as the next one reads `list`. Table names match regardless of
    // case: "KOPL" fits "kopl".
    if (!list || list->table.compare(table, Qt::CaseInsensitive) != 0 || def.fieldIndex(keyField) < 0) {
        window.prompter().message(QStringLiteral("Napaka"),
                                  QStringLiteral("Poročilo %1 ne izpisuje polja %2 tabele %3.")
                                      .arg(reportName, keyField, table),
                                  Icon::Stop);
        return std::nullopt;
    }
    // From here on the schema's own field definition is used, so the query gets its spelling of
    // the name, not the caller's.
    const engine::FieldDef& field = def.field(keyField);
    QList<engine::Value> values;
    for (const QString& k : keys)
        values << k;
    ReportRequest request;
    request.name = list->report;
    request.data = report::codeListQuery(*list, field.name);
    request.condition = report::codeListPicked(*list, field, values);
    return request;
}

} // namespace

ReportPreview* previewCodeList(MainWindow& window, const QString& reportName, const QString& table,
                               const QString& keyField, const QStringList& keys)
{
    const std::optional<ReportRequest> request = codeListRequest(window, reportName, table, keyField, keys);
    // Null covers both an empty choice of keys, which passes silently, and a refusal already
    // shown.
    return request ? ReportRunner(window).preview(*request) : nullptr;
}

bool printCodeList(MainWindow& window, const QString& reportName, const QString& table, const QString& keyField,
                   const QStringList& keys, std::shared_ptr<ReportOutputs> outputs)
{
    const std::optional<ReportRequest> request = codeListRequest(window, reportName, table, keyField, keys);
    // Without a request the runner is not even created, so no printer choice appears.
    return request && ReportRunner(window, std::move(outputs)).print(*request);
}

ReportPreview* previewNamedReport(MainWindow& window, const QString& reportName, report::Form form)
{
    const std::optional<report::RowQuery> data = report::catalogSource(reportName);
    if (!data) {
        window.prompter().message(QStringLiteral("Napaka"),
                                  QStringLiteral("Za poročilo %1 ni znanih podatkov.").arg(reportName), Icon::Stop);
        return nullptr;
    }
    // Filled by position: name, data, an empty condition, form. The empty braces must stay so that
    // `form` lands in its own member.
    return ReportRunner(window).preview({reportName, *data, {}, form});
}

// Looks the source up before creating the runner, so an unknown name ends with the message and
// false, ahead of any printing.
bool printNamedReport(MainWindow& window, const QString& reportName, report::Form form,
                      std::shared_ptr<ReportOutputs> outputs)
{
    const std::optional<report::RowQuery> data = report::catalogSource(reportName);
    if (!data) {
        window.prompter().message(QStringLiteral("Napaka"),
                                  QStringLiteral("Za poročilo %1 ni znanih podatkov.").arg(reportName), Icon::Stop);
        return false;
    }
    return ReportRunner(window, std::move(outputs)).print({reportName, *data, {}, form});
}

} // namespace gk::app::reports
