#pragma once

#include "report/PagedReport.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace gk::app {
class Prompter;
}

namespace gk::app::reports {

class PageView;
class ReportOutputs;

// The preview of one report run. It shows the first page as soon as it opens and lays out
// each further page only when the user moves to it; printing and PDF go through every page
// from the first, streaming, without keeping them.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(std::unique_ptr<report::PagedReport> report, Prompter& prompter,
                  std::shared_ptr<ReportOutputs> outputs, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows page `number`; false (with the message shown) when it cannot be laid out, and
    // false without a message when the report has no such page.
    bool showPage(int number);
    int currentPage() const { return m_current; }
    QString currentPageText() const;
    double zoom() const;
    report::PagedReport& report() { return *m_report; }

    void firstPage() { showPage(1); }
    void previousPage() { showPage(m_current - 1); }
    void nextPage() { showPage(m_current + 1); }
    void lastPage();
    void zoomIn();
    void zoomOut();
    // After the printer-choice dialog; false when cancelled or refused.
    bool print();
    // To a PDF file the user names; false when cancelled or refused.
    bool exportPdf();
    // The report's rows as a table in a file the user names, with a window that shows how far
    // it has come and can stop it; false when cancelled, stopped or refused.
    enum class TableFormat { Csv, Xlsx };
    bool exportTable(TableFormat format);

private:
    void buildToolbar();
    void refreshControls();
    bool guarded(const std::function<void()>& work);
    QString suggestedPdfName(const QString& suffix) const;

    std::unique_ptr<report::PagedReport> m_report;
    Prompter& m_prompter;
    std::shared_ptr<ReportOutputs> m_outputs;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLineEdit* m_pageNumber = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    int m_current = 0;
};

} // namespace gk::app::reports
