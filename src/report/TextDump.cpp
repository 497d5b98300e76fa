/*
 * Turns laid-out pages into plain text, with dumpReport pulling pages until the run gives none.
 */
#include "report/TextDump.h"

#include <QStringList>

namespace gk::report {

QString pageText(const Page& page)
{
    QString out;
    for (const PageLine& line : page.lines) {
        qsizetype n = line.text.size();
        while (n > 0 && line.text[n - 1] == u' ')
            --n;
        out += QStringView(line.text).left(n);
        out += u'\n';
    }
    return out;
}

QString dumpReport(ReportRun& run)
{
    QStringList pages;
    while (std::optional<Page> page = run.nextPage())
        pages << pageText(*page);
    // Each page's text ends in a newline, so the form feed starts its own line.
    return pages.join(QStringLiteral("\f\n"));
}

} // namespace gk::report
