#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace gk::app::reports {

// The two dialogs of a report's output: the printer choice and the name of a PDF file. The
// program shows Qt's dialogs; tests give answers of their own, so no test opens a modal box.
class ReportOutputs {
public:
    virtual ~ReportOutputs() = default;
    // The printer-choice dialog over `printer` (already set to the report's orientation);
    // false when the user cancels.
    virtual bool choosePrinter(QPrinter& printer) = 0;
    // A file name for the PDF, starting from `suggested`; empty when cancelled.
    virtual QString choosePdfFile(const QString& suggested) = 0;
    // A file name for an export titled `title` (the dialog's caption), of the kind `filter`
    // names; empty when cancelled. Outputs that offer no exports (test doubles of printing
    // alone) keep this answer.
    virtual QString chooseExportFile(const QString& title, const QString& suggested, const QString& filter)
    {
        Q_UNUSED(title);
        Q_UNUSED(suggested);
        Q_UNUSED(filter);
        return {};
    }
};

class DialogReportOutputs : public ReportOutputs {
public:
    explicit DialogReportOutputs(QWidget* parent = nullptr) : m_parent(parent) {}
    bool choosePrinter(QPrinter& printer) override;
    QString choosePdfFile(const QString& suggested) override;
    QString chooseExportFile(const QString& title, const QString& suggested, const QString& filter) override;

private:
    QWidget* m_parent;
};

} // namespace gk::app::reports
