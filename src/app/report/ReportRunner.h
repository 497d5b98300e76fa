#pragma once

#include "engine/Cursor.h"
#include "report/Layout.h"
#include "report/QuerySource.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QMdiArea;

namespace gk::app {
class MainWindow;
class Prompter;
struct Session;
}

namespace gk::app::reports {

class ReportOutputs;
class ReportPreview;

// What a caller asks to print: the report's name, the rows (a table or view the program
// names, narrowed by a row condition of bound parameters) and the form.
struct ReportRequest {
    QString name;
    report::RowQuery data;
    engine::Condition condition;
    report::Form form = report::Form::Detailed;
    QString bounds{}; // the report's `meje`: the bounds in words, for its header
    // A printout (not the preview) carries its page heading on the first page only.
    bool printHeadingOnce = false;
};

// Runs named reports for the forms: finds the layout (the current folder, the search path,
// the program's own reports; else the user locates it), binds it to the data and the
// company's data, and sends it to a preview, a printer or a PDF file. Every refusal (a
// missing or broken layout, a database fault) is shown as a message; nothing is thrown.
class ReportRunner {
public:
    ReportRunner(Session& session, Prompter& prompter, QMdiArea* area = nullptr,
                 std::shared_ptr<ReportOutputs> outputs = nullptr);
    explicit ReportRunner(MainWindow& window, std::shared_ptr<ReportOutputs> outputs = nullptr);

    // Where a layout is looked for, in order.
    QStringList layoutFolders() const;
    // The first folder on disk along layoutFolders() that holds layout files, where the user
    // looks for one to open; the current folder when none does.
    QString layoutFolderOnDisk() const;
    // The layout's file; the file-open dialog " Poročilo" when it is found nowhere. Empty when
    // the user cancels.
    QString locate(const QString& name);

    // A preview on its first page, shown in the main window's area; null when nothing ran.
    ReportPreview* preview(const ReportRequest& request);
    // The printer-choice dialog, then every page; false when cancelled or refused.
    bool print(const ReportRequest& request);
    // Every page into the PDF file; false when refused.
    bool exportPdf(const ReportRequest& request, const QString& path);

    // A preview of a layout the caller has already found (the designer's current text).
    ReportPreview* previewText(const QString& text, const QString& file, const ReportRequest& request);

private:
    struct Prepared;
    std::unique_ptr<Prepared> prepare(const ReportRequest& request, const QString* text, const QString& file);
    ReportPreview* show(std::unique_ptr<Prepared> prepared);
    void refuse(const QString& text);
    bool guarded(const std::function<void()>& work);

    Session& m_session;
    Prompter& m_prompter;
    QMdiArea* m_area;
    std::shared_ptr<ReportOutputs> m_outputs;
};

} // namespace gk::app::reports
