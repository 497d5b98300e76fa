/*
 * Turns a report request into a preview window, a printout or a PDF file. The layout's file is
 * found first, then prepare() binds layout, rows and options into one Prepared, which show(),
 * print() or exportPdf() uses up. An empty path means the user cancelled, and a null Prepared
 * means the reason has already been shown, so callers just return null or false. Binding and
 * writing run through guarded(), which turns a failure into a message and a false result.
 */
#include "app/report/ReportRunner.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/report/ReportOutputs.h"
#include "app/report/ReportPreview.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "engine/Error.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/PageRenderer.h"

#include <QDate>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>

namespace gk::app::reports {

struct ReportRunner::Prepared {
    std::shared_ptr<const report::CompiledLayout> layout;
    std::unique_ptr<report::RowSource> source;
    report::RunOptions options;
};

// Session, prompter and area are held by reference or bare pointer, so they must outlive the
// runner. A null outputs is replaced by dialog outputs over the same area, which is why m_outputs
// is used without a null check.
ReportRunner::ReportRunner(Session& session, Prompter& prompter, QMdiArea* area, std::shared_ptr<ReportOutputs> outputs)
    : m_session(session), m_prompter(prompter), m_area(area),
      m_outputs(outputs ? std::move(outputs) : std::make_shared<DialogReportOutputs>(area))
{
}

ReportRunner::ReportRunner(MainWindow& window, std::shared_ptr<ReportOutputs> outputs)
    : ReportRunner(window.session(), window.prompter(), window.workspace(), std::move(outputs))
{
}

QStringList ReportRunner::layoutFolders() const
{
    QStringList folders;
    // An empty ledger folder is left out so that no empty path enters the search.
    if (!m_session.ledgerFolder.isEmpty())
        folders << m_session.ledgerFolder;
    folders << m_session.searchPath << report::builtInLayoutFolder();
    return folders;
}

QString ReportRunner::layoutFolderOnDisk() const
{
    const QStringList pattern{QStringLiteral("*") + QString::fromLatin1(report::LayoutSuffix)};
    // A leading ':' marks a Qt resource path, which is no folder on disk, so such entries are
    // passed over here although locate() searches them.
    for (const QString& folder : layoutFolders())
        if (!folder.startsWith(u':') && !QDir(folder).entryList(pattern, QDir::Files).isEmpty())
            return folder;
    return m_session.ledgerFolder;
}

QString ReportRunner::locate(const QString& name)
{
    const QString found = report::findLayout(layoutFolders(), name);
    if (!found.isEmpty())
        return found;
    return m_prompter.openFile(QStringLiteral(" Poročilo"), m_session.ledgerFolder, report::layoutFilter());
}

void ReportRunner::refuse(const QString& text)
{
    m_prompter.message(QStringLiteral("Napaka"), text, Icon::Stop);
}

// A null text loads the layout from the file; a non-null one, even when empty, is compiled as
// given.
std::unique_ptr<ReportRunner::Prepared> ReportRunner::prepare(const ReportRequest& request, const QString* text,
                                                              const QString& file)
{
    std::unique_ptr<Prepared> p;
    const bool ok = guarded([&] {
        if (!m_session.workspace)
            throw engine::EngineError(QStringLiteral("Podatki niso odprti."));
        p = std::make_unique<Prepared>();
        // The source must exist before the layout is built, because both ways of building it take
        // the source's fields.
        p->source = std::make_unique<report::QuerySource>(m_session.workspace->connection(), request.data,
                                                          request.condition);
        const report::Variables vars = report::reportVariables(m_session.podaPath, request.bounds);
        p->layout = text ? report::compileText(*text, file, p->source->fields(), vars)
                         : report::loadLayout(file, p->source->fields(), vars);
        p->options = {request.form, QDate::currentDate()};
    });
    if (!ok)
        p.reset(); // a half-prepared report is no report
    return p;
}

bool ReportRunner::guarded(const std::function<void()>& work)
{
    // A report refuses with the reason shown to the user, never by an exception in a window.
    return runGuarded(m_prompter, nullptr, work);
}

ReportPreview* ReportRunner::show(std::unique_ptr<Prepared> p)
{
    if (!p)
        return nullptr;
    // The row source moves into the paged report while the layout stays shared, so p has no rows
    // left after this.
    auto paged = std::make_unique<report::PagedReport>(p->layout, std::move(p->source), p->options);
    auto* preview = new ReportPreview(std::move(paged), m_prompter, m_outputs);
    if (preview->currentPage() == 0) {
        // The first page could not be laid out; the message has been shown.
        delete preview;
        return nullptr;
    }
    // The window deletes itself when closed, so the caller does not own the returned pointer and
    // must not use it after that.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    if (m_area)
        m_area->addSubWindow(preview)->show();
    else
        preview->show();
    return preview;
}

ReportPreview* ReportRunner::preview(const ReportRequest& request)
{
    const QString path = locate(request.name);
    if (path.isEmpty())
        return nullptr;
    return show(prepare(request, nullptr, path));
}

ReportPreview* ReportRunner::previewText(const QString& text, const QString& file, const ReportRequest& request)
{
    return show(prepare(request, &text, file));
}

bool ReportRunner::print(const ReportRequest& request)
{
    const QString path = locate(request.name);
    if (path.isEmpty())
        return false;
    std::unique_ptr<Prepared> p = prepare(request, nullptr, path);
    if (!p)
        return false;
    // Set here and not in prepare(), so a preview or a PDF file keeps the option's default.
    p->options.headingOnce = request.printHeadingOnce;
    QPrinter printer(QPrinter::HighResolution);
    report::preparePagedDevice(printer, p->layout->orientation);
    printer.setDocName(p->layout->title.isEmpty() ? p->layout->name : p->layout->title);
    // Cancelling the printer choice returns false without a message, unlike a failure inside
    // guarded().
    if (!m_outputs->choosePrinter(printer))
        return false;
    // A chosen range of pages 2 to 4 is passed on as 2 and 4; without a range both numbers are 0.
    const bool range = printer.printRange() == QPrinter::PageRange;
    return guarded([&] {
        report::ReportRun run(p->layout, *p->source, p->options);
        run.numberPages();
        report::printRun(run, printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
    });
}

bool ReportRunner::exportPdf(const ReportRequest& request, const QString& pdfPath)
{
    const QString path = locate(request.name);
    if (path.isEmpty())
        return false;
    std::unique_ptr<Prepared> p = prepare(request, nullptr, path);
    if (!p)
        return false;
    return guarded([&] {
        // The run reads rows through a reference into p, so p has to stay alive until the file is
        // written.
        report::ReportRun run(p->layout, *p->source, p->options);
        run.numberPages();
        report::writePdf(run, pdfPath);
    });
}

} // namespace gk::app::reports
