/*
 * Shows a paged report one page at a time and sends it to a printer, a PDF or a table file. Moving
 * between pages ends in showPage(), which gets the page from m_report, hands it to the view and
 * then updates the buttons and the page label. Printing and PDF pass the pages through
 * everyPage(), while the table export reads the report's row source instead of its pages. Work on
 * the report that can fail runs inside guarded(), and its result tells the caller whether it went
 * through.
 */
#include "app/report/ReportPreview.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/framework/WindowPlaces.h"
#include "app/report/ExportProgress.h"
#include "app/report/PageView.h"
#include "app/report/ReportOutputs.h"
#include "report/CsvTableWriter.h"
#include "report/PageRenderer.h"
#include "report/PdfPageFile.h"
#include "report/TableExport.h"
#include "report/XlsxTableWriter.h"
#include "report/TextDump.h"

#include <QDir>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QPrinter>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <array>
#include <limits>

namespace gk::app::reports {

namespace {

// The steps must stay in ascending order: zoomIn() takes the first one above the current zoom, and
// zoomOut() searches from the end for the first one below it. From 1.0 they lead to 1.25 and 0.75;
// at 3.0 and 0.5 the outward step finds nothing and the zoom stays.
constexpr std::array<double, 7> Zooms{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};

} // namespace

ReportPreview::ReportPreview(std::unique_ptr<report::PagedReport> report, Prompter& prompter,
                             std::shared_ptr<ReportOutputs> outputs, QWidget* parent)
    : QWidget(parent), m_report(std::move(report)), m_prompter(prompter), m_outputs(std::move(outputs))
{
    const report::CompiledLayout& layout = m_report->layout();
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Predogled: %1").arg(layout.title.isEmpty() ? layout.name : layout.title));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // buildToolbar() adds the bar to this widget's layout, so the layout has to exist by now, and
    // calling it before the scroll area is added puts the bar on top.
    buildToolbar();
    m_view = new PageView(layout.orientation, layout.pageLines, layout.pageColumns);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    box->addWidget(m_scroll);
    m_view->setZoom(1.0);
    resize(900, 700);
    WindowPlaces::opensMaximized(this);
    // This comes last because showPage() uses the view, the scroll area and the toolbar's actions.
    // If no page can be shown, m_current stays 0.
    showPage(1);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolbar()
{
    auto* bar = new QToolBar(this);
    layout()->addWidget(bar);
    const auto add = [&](const char* name, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The keys act wherever the focus is in the preview, not only in its toolbar.
        addAction(a);
        return a;
    };
    m_first = add("first", QStringLiteral("Prva stran"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { firstPage(); });
    m_previous = add("previous", QStringLiteral("Prejšnja stran"), QKeySequence(Qt::Key_PageUp), [this] { previousPage(); });
    m_next = add("next", QStringLiteral("Naslednja stran"), QKeySequence(Qt::Key_PageDown), [this] { nextPage(); });
    m_last = add("last", QStringLiteral("Zadnja stran"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { lastPage(); });
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    // Any page by its number: pages up to it are laid out, not drawn.
    m_pageNumber = new QLineEdit;
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    // With a validator set, QLineEdit sends editingFinished only for acceptable text, so the
    // number that reaches showPage() is at least 1 and fits an int.
    m_pageNumber->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), m_pageNumber));
    m_pageNumber->setMaximumWidth(80);
    m_pageNumber->setToolTip(QStringLiteral("Pojdi na stran"));
    // Enter leaves a field in this program (as Tab does): leaving it with a number goes there.
    connect(m_pageNumber, &QLineEdit::editingFinished, this, [this] {
        if (m_pageNumber->text().isEmpty())
            return;
        showPage(m_pageNumber->text().toInt());
        // The field is emptied so that leaving it again later does not jump back to the same page.
        m_pageNumber->clear();
    });
    bar->addWidget(m_pageNumber);
    bar->addSeparator();
    add("zoomOut", QStringLiteral("Pomanjšaj"), QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomOut(); });
    add("zoomIn", QStringLiteral("Povečaj"), QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomIn(); });
    bar->addSeparator();
    add("print", QStringLiteral("Natisni"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); });
    add("pdf", QStringLiteral("Shrani v PDF"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { exportPdf(); });
    add("csv", QStringLiteral("Izvozi v CSV"), QKeySequence(), [this] { exportTable(TableFormat::Csv); });
    add("xlsx", QStringLiteral("Izvozi v Excel"), QKeySequence(), [this] { exportTable(TableFormat::Xlsx); });
}

bool ReportPreview::guarded(const std::function<void()>& work)
{
    return runGuarded(m_prompter, nullptr, work);
}

bool ReportPreview::showPage(int number)
{
    const report::Page* page = nullptr;
    // A failure leaves at once, with the old page, m_current and the controls unchanged.
    if (!guarded([&] { page = m_report->page(number); }))
        return false;
    // A null page means the report has no page with this number, so the view keeps the old one.
    // The controls are refreshed even then, since the attempt may have made the page count known:
    // asking for page 40 of a report with 12 pages leaves the current page in place, but the label
    // can now show the 12.
    if (page) {
        m_current = number;
        m_view->setPage(*page);
        // The new page starts at its top left corner, wherever the previous one was scrolled to.
        m_scroll->ensureVisible(0, 0);
    }
    refreshControls();
    return page != nullptr;
}

void ReportPreview::lastPage()
{
    // The last page is known only once every page before it has been laid out: one run from
    // the last page known to the end, not a new query per page.
    if (!guarded([&] { m_report->page(std::numeric_limits<int>::max()); }))
        return;
    // The call above is made for its effect on pageCount(), and the page it returns is not used.
    // With 12 pages this shows page 12; if the count is still 0, the current page is shown again.
    showPage(m_report->pageCount() > 0 ? m_report->pageCount() : m_current);
}

void ReportPreview::refreshControls()
{
    const bool last = m_report->isLast(m_current);
    m_first->setEnabled(m_current > 1);
    m_previous->setEnabled(m_current > 1);
    m_next->setEnabled(!last);
    m_last->setEnabled(!last);
    // A page count of 0 means there is no total to show, so the label reads "Stran 3" at first and
    // "Stran 3 od 12" once the count is there.
    m_pageLabel->setText(m_report->pageCount() > 0
                             ? QStringLiteral("Stran %1 od %2").arg(m_current).arg(m_report->pageCount())
                             : QStringLiteral("Stran %1").arg(m_current));
}

QString ReportPreview::currentPageText() const
{
    // This is the text of the page the view holds, so after a failed showPage() it is still that
    // of the page shown before.
    return report::pageText(m_view->page());
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::zoomIn()
{
    for (double z : Zooms)
        if (z > m_view->zoom() + 1e-9) {
            m_view->setZoom(z);
            return;
        }
}

void ReportPreview::zoomOut()
{
    for (auto it = Zooms.rbegin(); it != Zooms.rend(); ++it)
        if (*it < m_view->zoom() - 1e-9) {
            m_view->setZoom(*it);
            return;
        }
}

bool ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // The orientation is set before the dialog opens, so the user sees and adjusts a printer
    // already prepared for this report.
    report::preparePagedDevice(printer, m_report->layout().orientation);
    printer.setDocName(windowTitle());
    if (!m_outputs->choosePrinter(printer))
        return false;
    // The page numbers are read from the printer only when the user chose a range; otherwise both
    // limits are passed as 0. Either way everyPage() runs through the report, and the PagePrinter
    // is given the limits.
    const bool range = printer.printRange() == QPrinter::PageRange;
    return guarded([&] {
        report::PagePrinter out(printer, m_report->layout(), range ? printer.fromPage() : 0,
                                range ? printer.toPage() : 0);
        m_report->everyPage([&](const report::Page& page) { out.add(page); });
        out.finish();
        refreshControls();
    });
}

QString ReportPreview::suggestedPdfName(const QString& suffix) const
{
    // The report's name in the user's documents, never the program's working folder (the
    // ledger's folder, where a stray PDF would sit among the data files).
    const report::CompiledLayout& layout = m_report->layout();
    // The table export uses this too, with its own suffix: a report named "saldo" is offered as
    // "saldo.csv" in the documents folder. mkpath() also succeeds when the folder already exists,
    // so the home folder is used only when there is no documents folder and none can be made.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    return QDir(folder).filePath((layout.name.isEmpty() ? QStringLiteral("porocilo") : layout.name)
                                 + suffix);
}

bool ReportPreview::exportPdf()
{
    const QString path = m_outputs->choosePdfFile(suggestedPdfName(QStringLiteral(".pdf")));
    if (path.isEmpty())
        return false;
    return guarded([&] {
        report::PdfPageFile out(path, m_report->layout(), windowTitle());
        m_report->everyPage([&](const report::Page& page) { out.add(page); });
        // The message comes after finish(), so an exception while laying out or writing skips it,
        // and the user is not told of a saved file that was not completed.
        out.finish();
        refreshControls();
        m_prompter.message(QStringLiteral("Shrani v PDF"),
                           QStringLiteral("Poročilo je shranjeno v datoteko\n%1").arg(QDir::toNativeSeparators(path)),
                           Icon::Information);
    });
}

bool ReportPreview::exportTable(TableFormat format)
{
    const bool csv = format == TableFormat::Csv;
    const QString title = csv ? QStringLiteral("Izvozi v CSV") : QStringLiteral("Izvozi v Excel");
    const QString path =
        m_outputs->chooseExportFile(title, suggestedPdfName(csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx")),
                                    csv ? QStringLiteral("Datoteke CSV (*.csv)")
                                        : QStringLiteral("Delovni zvezki Excel (*.xlsx)"));
    if (path.isEmpty())
        return false;
    // This is kept outside the guarded work because an export the user stops is no error:
    // guarded() then succeeds while done stays false.
    bool done = false;
    const bool ok = guarded([&] {
        report::RowSource& source = m_report->source();
        // A source that cannot tell its row count gives 0, which makes the progress bar show only
        // that it is busy. The window is local to this block, so it also goes away when an
        // exception ends the export.
        ExportProgress progress(title, source.rowCount().value_or(0), this);
        std::unique_ptr<report::TableWriter> writer;
        if (csv)
            writer = std::make_unique<report::CsvTableWriter>(path);
        else
            writer = std::make_unique<report::XlsxTableWriter>(path);
        // The callback passes on the answer of step(), which turns false once the user has pressed
        // the button or closed the progress window.
        done = report::exportTable(m_report->layout(), source, m_report->options(), *writer,
                                   [&](std::int64_t rows) { return progress.step(rows); });
        // The progress window is hidden first so that it does not stay open beside the closing
        // message.
        progress.hide();
        if (done)
            m_prompter.message(title,
                               QStringLiteral("Poročilo je shranjeno v datoteko\n%1").arg(QDir::toNativeSeparators(path)),
                               Icon::Information);
    });
    // True needs both: no exception on the way and an export that ran to its end.
    return ok && done;
}

} // namespace gk::app::reports
