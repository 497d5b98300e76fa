#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace gk::report {

// One fault of a layout, at the line of the layout file it concerns (0: the file as a whole).
struct LayoutIssue {
    int line = 0;
    QString message;
    bool operator==(const LayoutIssue&) const = default;
};

// A layout refused, or a run stopped by a fault of the layout. The text names the file and the
// line, so the person who edits layouts knows where to look; it is meant to be shown as is.
class ReportError : public std::runtime_error {
public:
    ReportError(const QString& file, int line, const QString& message);
    ReportError(const QString& file, const LayoutIssue& issue) : ReportError(file, issue.line, issue.message) {}

    const QString& file() const { return m_file; }
    int line() const { return m_line; }
    const QString& message() const { return m_message; }
    QString text() const;

private:
    QString m_file;
    int m_line;
    QString m_message;
};

// Thrown while a line is read or its expressions are bound; the layout reader collects these
// as issues, a run turns them into a ReportError naming the file.
class IssueError : public std::runtime_error {
public:
    IssueError(int line, const QString& message)
        : std::runtime_error(message.toStdString()), m_issue{line, message} {}
    const LayoutIssue& issue() const { return m_issue; }

private:
    LayoutIssue m_issue;
};

// "Vrstica 12: ..." for a list of issues, one per line.
QString describeIssues(const QList<LayoutIssue>& issues);

} // namespace gk::report
