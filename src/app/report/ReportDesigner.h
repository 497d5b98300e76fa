#pragma once

#include "report/Expression.h"
#include "report/ReportError.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCloseEvent;
class QLabel;
class QListWidget;
class QMdiArea;
class QPlainTextEdit;

namespace gk::app {
class MainWindow;
class Prompter;
struct Session;
}

namespace gk::app::reports {

class ReportOutputs;
class ReportPreview;

// "Poročila": a layout file's text in an editor. The structure is checked as it is typed
// and every fault is listed with its line (a click on one goes there); the layout can be
// previewed over the current data before it is saved.
class ReportDesigner : public QWidget {
    Q_OBJECT
public:
    ReportDesigner(Session& session, Prompter& prompter, const QString& path, QMdiArea* area = nullptr,
                   std::shared_ptr<ReportOutputs> outputs = nullptr, QWidget* parent = nullptr);

    const QString& path() const { return m_path; }
    QPlainTextEdit* editor() const { return m_editor; }
    // The faults of the text as it stands.
    const QList<report::LayoutIssue>& issues() const { return m_issues; }
    QStringList issueTexts() const;
    bool isModified() const;

    // Writes the text to the file; a layout with faults only after the user agrees.
    bool save();
    // A preview of the text as it stands over the current data of its report.
    ReportPreview* preview();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void check();
    void goToIssue(int row);
    QString reportName(const QString& declared) const;
    const QList<engine::FieldDef>* fieldsFor(const QString& name);

    Session& m_session;
    Prompter& m_prompter;
    QString m_path;
    QMdiArea* m_area;
    std::shared_ptr<ReportOutputs> m_outputs;
    QPlainTextEdit* m_editor;
    QListWidget* m_issueList;
    QLabel* m_status;
    QList<report::LayoutIssue> m_issues;
    QString m_fieldsName; // the report whose source fields are cached
    std::optional<QList<engine::FieldDef>> m_fields;
    report::Variables m_company;
};

// The menu entry "Poročila": the user picks a layout file, and the designer opens on it in
// the main window. Null when the user cancels.
ReportDesigner* openReportDesigner(MainWindow& window);

} // namespace gk::app::reports
