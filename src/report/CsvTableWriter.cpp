#include "report/CsvTableWriter.h"

#include "engine/Error.h"

#include <QDir>
#include <cstdlib>

namespace gk::report {

using engine::Decimal;
using engine::Value;

namespace {

constexpr qsizetype FlushAt = 64 * 1024;

void twoDigits(QByteArray& out, int n)
{
    out.append(static_cast<char>('0' + n / 10)).append(static_cast<char>('0' + n % 10));
}

} // namespace

CsvTableWriter::CsvTableWriter(const QString& path) : m_file(path)
{
    m_buffer.reserve(FlushAt + 4096);
}

void CsvTableWriter::fail() const
{
    throw engine::EngineError(QStringLiteral("Datoteke %1 ni mogoče zapisati.")
                                  .arg(QDir::toNativeSeparators(m_file.fileName())));
}

void CsvTableWriter::appendNumber(QByteArray& out, const Decimal& value, char point)
{
    const std::int64_t units = value.units();
    // The magnitude as unsigned: the smallest int64 has no positive twin.
    std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    char digits[32];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 || n <= value.scale());
    if (units < 0)
        out.append('-');
    for (int i = n - 1; i >= 0; --i) {
        out.append(digits[i]);
        if (i == value.scale() && i > 0)
            out.append(point);
    }
}

QByteArray CsvTableWriter::number(const Decimal& value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

void CsvTableWriter::text(QStringView value)
{
    // Most cells are plain ASCII with nothing to quote: copied as they are, without a
    // conversion of their own.
    bool plain = true;
    for (QChar c : value)
        if (c.unicode() >= 0x80 || c == u';' || c == u'"' || c == u'\n' || c == u'\r') {
            plain = false;
            break;
        }
    if (plain) {
        for (QChar c : value)
            m_buffer.append(static_cast<char>(c.unicode()));
        return;
    }
    if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r')) {
        m_buffer.append(value.toUtf8());
        return;
    }
    m_buffer.append('"');
    m_buffer.append(value.toString().replace(u'"', QStringLiteral("\"\"")).toUtf8());
    m_buffer.append('"');
}

void CsvTableWriter::begin(const QString&, const QString& markHeading, const QList<TableColumn>& columns)
{
    if (!m_file.open(QIODevice::WriteOnly))
        fail();
    m_buffer.append("\xEF\xBB\xBF");
    text(markHeading);
    for (const TableColumn& c : columns) {
        m_buffer.append(';');
        text(c.heading);
    }
    m_buffer.append("\r\n");
}

void CsvTableWriter::row(const QString& mark, const QList<Value>& cells)
{
    text(mark);
    for (const Value& v : cells) {
        m_buffer.append(';');
        if (v.isNumber()) {
            appendNumber(m_buffer, v.toDecimal());
        } else if (v.isDate()) {
            const QDate d = v.toDate();
            twoDigits(m_buffer, d.day());
            m_buffer.append('.');
            twoDigits(m_buffer, d.month());
            m_buffer.append('.').append(QByteArray::number(d.year()));
        } else if (!v.isNull()) {
            text(cellText(v.toText()));
        }
    }
    m_buffer.append("\r\n");
    flush(false);
}

void CsvTableWriter::flush(bool always)
{
    if (m_buffer.size() < FlushAt && !always)
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        fail();
    m_buffer.truncate(0);
}

void CsvTableWriter::finish()
{
    flush(true);
    if (!m_file.commit())
        fail();
}

} // namespace gk::report
