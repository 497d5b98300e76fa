/*
 * Reads a UTF-8 CSV file into a header and rows of raw fields, moving one shared position through
 * the whole text. Each call of splitLine takes one record and leaves the position after its line
 * break. Values are trimmed when they are asked for through field(), not when they are stored.
 */
#include "tools/CsvFile.h"

#include "tools/Arguments.h"

#include <QFile>

namespace gk::tools {

namespace {

// Inside quotes the separator and line breaks are plain text: "a;b";"c""d" gives a;b and c"d.
// Outside them a carriage return is dropped, so both kinds of line ending work.
QStringList splitLine(const QString& text, qsizetype& pos, QChar separator, int lineNumber)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (quoted) {
            if (c == u'"') {
                if (pos < text.size() && text[pos] == u'"') {
                    field += u'"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            fields << field;
            field.clear();
        } else if (c == u'\n') {
            break;
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (quoted)
        throw Refused{QStringLiteral("Vrstica %1: narekovaj ni zaprt").arg(lineNumber)};
    // The last field has no separator after it, so it is added here; an empty line therefore gives
    // one empty field.
    fields << field;
    return fields;
}

} // namespace

QString CsvTable::field(int row, const QString& column) const
{
    const qsizetype i = header.indexOf(column);
    if (row < 0 || row >= rows.size() || i < 0 || i >= rows[row].size())
        return {};
    return rows[row][i].trimmed();
}

CsvTable readCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Refused{QStringLiteral("Datoteke ni mogoče brati: %1").arg(path)};
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark would otherwise become part of the first column's name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const qsizetype firstEnd = text.indexOf(u'\n');
    const QString firstLine = text.left(firstEnd < 0 ? text.size() : firstEnd);
    // The more frequent character in the first line wins, and a tie, such as a header of one
    // column, gives the semicolon.
    const QChar separator = firstLine.count(u';') >= firstLine.count(u',') ? u';' : u',';
    CsvTable table;
    qsizetype pos = 0;
    int lineNumber = 1;
    for (const QString& h : splitLine(text, pos, separator, lineNumber))
        table.header << h.trimmed().toLower();
    while (pos < text.size()) {
        ++lineNumber;
        const QStringList fields = splitLine(text, pos, separator, lineNumber);
        if (fields.size() == 1 && fields[0].trimmed().isEmpty())
            continue; // a blank line, as at the file's end
        table.rows << fields;
        table.lineNumbers << lineNumber;
    }
    return table;
}

} // namespace gk::tools
