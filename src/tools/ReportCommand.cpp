/*
 * Prints one named report to a file as PDF, CSV, XLSX or plain text. The name decides the access
 * gate, the extra database to attach, the query and the layout; requestFor joins the query with
 * the condition made from --meja. The rows then go through the layout either into a table writer
 * or into a paged run. Access and output format are checked before any of the report's data is
 * touched, and the output path is printed only once the export has returned.
 */
#include "domain/interest/InterestStore.h"
#include "domain/users/AccessLevels.h"
#include "schema/Files.h"
#include "engine/Error.h"
#include "report/Catalog.h"
#include "report/CompanyData.h"
#include "report/CsvTableWriter.h"
#include "report/InterestReports.h"
#include "report/XlsxTableWriter.h"
#include "report/VatBookReports.h"
#include "report/LayoutLibrary.h"
#include "report/PageRenderer.h"
#include "report/QuerySource.h"
#include "report/ReportRun.h"
#include "report/TableExport.h"
#include "report/TextDump.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/ReportBounds.h"
#include "tools/ToolSession.h"

#include <QFile>
#include <memory>

namespace gk::tools {

namespace {

// The form that prints a report, where that form is gated: the report takes its gate.
QString formOf(const QString& report)
{
    static const QHash<QString, QString> forms{
        {"kopl", "SIKOPL"},         {"part", "SIPART"},         {"sikopl", "SISIKOPL"},   {"stm", "SISTM"},
        {"valu", "SIVALU"},         {"obdo", "SIOBDO"},         {"upor", "SIUPOR"},       {"obresti", "OBRE"},
        {"knjigapr", "KNJIGAPR"},   {"knjigaprold", "KNJIGAPR"}, {"knjigair", "KNJIGAIR"}, {"siobre", "SIOBRE"}};
    // The keys are lower case, so the name is lowered first. A report not listed gives an empty
    // form name, which runReport passes to formGate.
    return forms.value(report.toLower());
}

// The rows to read, the condition that narrows them and the wording of the bounds for the layout's
// variables; only ledger reports fill in words.
struct Request {
    report::RowQuery data;
    engine::Condition condition;
    QString words;
};

// The families are tried in turn and the first that knows the name wins. Each reads --meja with
// its own parser, so the same text can be good for one report and refused for another.
Request requestFor(const QString& name, const QString& meje, const QDate& today)
{
    if (const auto ledger = report::ledgerData(name)) {
        // The filter depends on the report too: its carried setting goes in along with the bounds.
        const report::LedgerFilter filter = report::ledgerFilter(ledgerBounds(meje), ledger->carried);
        return {ledger->query, filter.condition, filter.words};
    }
    // The report's own condition is kept and the typed bounds are added to it, so they can only
    // narrow it.
    if (const auto items = report::openItemData(name, today))
        return {items->query, report::allOf(items->own, report::openItemCondition(openItemBounds(meje))), {}};
    if (const auto book = report::vatBookOfReport(name)) {
        const report::VatPrintBounds bounds = vatPrintBounds(meje);
        return {report::vatBookQuery(*book), report::vatPrintCondition(*book, bounds), {}};
    }
    // The interest report has its own query rather than a catalogue entry, but shares the rule
    // below.
    const bool obresti = name.compare(QStringLiteral("obresti"), Qt::CaseInsensitive) == 0;
    if (const auto rows = obresti ? std::optional<report::RowQuery>(report::obrestiQuery()) : report::catalogSource(name)) {
        // These reports have nothing to apply bounds to; refusing them keeps the user from taking
        // a full report for a filtered one.
        if (!meje.isEmpty())
            throw Refused{QStringLiteral("Poročilo %1 nima meja").arg(name), 2};
        return {*rows, {}, {}};
    }
    throw Refused{QStringLiteral("Poročila %1 ni").arg(name)};
}

// Replaces an existing file with the text in UTF-8. An empty text writes 0 bytes and passes, as
// only a negative count counts as failure.
void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw Refused{QStringLiteral("Datoteke ni mogoče zapisati: %1").arg(path)};
}

} // namespace

int runReport(ToolSession& s, const Arguments& args, QTextStream& out)
{
    if (args.words.size() != 1)
        throw Refused{usageText(), 2};
    const QString name = args.words.first();
    // The gate comes first, so a user without the right is refused before the options are looked
    // at or a file is attached.
    s.require(domain::formGate(formOf(name)), name);
    const QString output = args.required(QStringLiteral("izhod"));
    const QString kind = args.value(QStringLiteral("oblika"), QStringLiteral("pdf"));
    // The comparison is case-sensitive, and the branches below rely on it: whatever is not csv,
    // xlsx or pdf there must be besedilo.
    if (!QStringList{"pdf", "csv", "xlsx", "besedilo"}.contains(kind))
        throw Refused{QStringLiteral("Neznana oblika %1").arg(kind), 2};
    // Taken once, so that the query and the run use the same day even if midnight passes between
    // them.
    const QDate today = QDate::currentDate();
    // The VAT books and the interest table live in files of their own beside the ledger.
    if (report::vatBookOfReport(name))
        s.main().attach(schema::databaseFile(s.ledgerFolder, schema::Database::Kpi),
                        schema::databaseName(schema::Database::Kpi));
    // The attachments must be in place before QuerySource is built on the same connection.
    if (name.compare(QStringLiteral("obresti"), Qt::CaseInsensitive) == 0)
        domain::attachObresti(s.main(), s.ledgerFolder);
    const Request request = requestFor(name, args.value(QStringLiteral("meja")), today);

    // The order runs from the business year's own folder to the built-in layouts.
    const QStringList folders{s.ledgerFolder, s.installationFolder, s.commonFolder, report::builtInLayoutFolder()};
    const QString layoutPath = report::findLayout(folders, name);
    if (layoutPath.isEmpty())
        throw Refused{QStringLiteral(" Poročilo ") + name + QStringLiteral(" ni najdeno")};
    // The source is made before the layout because loadLayout needs its fields.
    report::QuerySource source(s.main().connection(), request.data, request.condition);
    const auto layout = report::loadLayout(layoutPath, source.fields(), report::reportVariables(s.podaPath, request.words));
    const report::RunOptions options{args.has(QStringLiteral("zbirno")) ? report::Form::Summary : report::Form::Detailed,
                                     today};
    // The table formats take their rows straight from the source and skip ReportRun, so no pages
    // are made or numbered.
    if (kind == QStringLiteral("csv") || kind == QStringLiteral("xlsx")) {
        const std::unique_ptr<report::TableWriter> writer =
            kind == QStringLiteral("csv") ? std::unique_ptr<report::TableWriter>(new report::CsvTableWriter(output))
                                          : std::unique_ptr<report::TableWriter>(new report::XlsxTableWriter(output));
        report::exportTable(*layout, source, options, *writer);
    } else {
        report::ReportRun run(layout, source, options);
        // Done before either output is written, so both the PDF and the text dump come from a
        // numbered run.
        run.numberPages();
        if (kind == QStringLiteral("pdf"))
            report::writePdf(run, output);
        else
            writeText(output, report::dumpReport(run));
    }
    out << output << '\n';
    return 0;
}

} // namespace gk::tools
