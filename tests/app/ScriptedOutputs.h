#pragma once

#include "app/report/ReportOutputs.h"

#include <QFile>
#include <QPrinter>

namespace gk::test {

// Answers the printer and PDF dialogs: a printer answer prints into `printTo` as a PDF.
struct ScriptedOutputs : app::reports::ReportOutputs {
    bool acceptPrinter = false;
    QString printTo;
    QString pdfPath;
    int printerDialogs = 0;
    bool choosePrinter(QPrinter& printer) override
    {
        ++printerDialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        return acceptPrinter;
    }
    QString suggested;
    QString choosePdfFile(const QString& s) override
    {
        suggested = s;
        return pdfPath;
    }
    QString exportPath;
    QStringList exportDialogs; // title | suggested name | filter of each export dialog asked
    QString chooseExportFile(const QString& title, const QString& s, const QString& filter) override
    {
        exportDialogs << title + u'|' + s + u'|' + filter;
        return exportPath;
    }
};


// The pages of a PDF file the program wrote; -1 when it cannot be read.
inline int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.readAll();
    return static_cast<int>(b.count("/Type /Page\n") + b.count("/Type /Page ") + b.count("/Type /Page\r"));
}

} // namespace gk::test
