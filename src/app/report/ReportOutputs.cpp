/*
 * Asks the user for a printer or a file name through Qt's modal dialogs. The printer's settings
 * are left in the QPrinter passed in, while file names are returned, empty when the user cancels.
 */
#include "app/report/ReportOutputs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace gk::app::reports {

bool DialogReportOutputs::choosePrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, m_parent);
    // This lets the user enter a page range, which ReportPreview::print() reads back from the
    // printer.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    return dialog.exec() == QDialog::Accepted;
}

QString DialogReportOutputs::choosePdfFile(const QString& suggested)
{
    return QFileDialog::getSaveFileName(m_parent, QStringLiteral("Shrani v PDF"), suggested,
                                        QStringLiteral("Dokumenti PDF (*.pdf)"));
}

QString DialogReportOutputs::chooseExportFile(const QString& title, const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(m_parent, title, suggested, filter);
}

} // namespace gk::app::reports
