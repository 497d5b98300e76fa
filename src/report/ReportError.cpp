/*
 * Builds the Slovenian messages shown for a faulty layout: what() holds the bare message in UTF-8,
 * while text() and describeIssues() put the place before it.
 */
#include "report/ReportError.h"

#include <QStringList>

namespace gk::report {

ReportError::ReportError(const QString& file, int line, const QString& message)
    : std::runtime_error(message.toStdString()), m_file(file), m_line(line), m_message(message)
{
}

QString ReportError::text() const
{
    if (m_line > 0)
        return QStringLiteral("Poročilo %1, vrstica %2: %3").arg(m_file).arg(m_line).arg(m_message);
    return QStringLiteral("Poročilo %1: %2").arg(m_file, m_message);
}

QString describeIssues(const QList<LayoutIssue>& issues)
{
    QStringList lines;
    for (const LayoutIssue& issue : issues)
        lines << (issue.line > 0 ? QStringLiteral("Vrstica %1: %2").arg(issue.line).arg(issue.message) : issue.message);
    // Joined without a trailing newline, so an empty list gives an empty string.
    return lines.join(u'\n');
}

} // namespace gk::report
