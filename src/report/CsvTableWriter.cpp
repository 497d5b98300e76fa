/*
 * Writes a table as CSV through a memory buffer. begin() opens the file and puts down the
 * byte-order mark and headings, row() adds one line per call, and finish() writes the rest and
 * commits; they have to be called in that order. Cells are appended to the shared buffer, which
 * goes to the file once it reaches FlushAt. A failed open, write or commit throws an EngineError
 * naming the file.
 */
#include "report/CsvTableWriter.h"

#include "engine/Error.h"
#include "report/ByteAppend.h"

#include <QDir>
#include <charconv>
#include <cstdlib>

namespace gk::report {

using engine::Decimal;
using engine::Value;

namespace {

constexpr qsizetype FlushAt = 64 * 1024;

// Takes 0 to 99 and writes exactly two characters with no terminator; 7 gives "07".
void twoDigits(char* out, int n)
{
    out[0] = static_cast<char>('0' + n / 10);
    out[1] = static_cast<char>('0' + n % 10);
}

} // namespace

CsvTableWriter::CsvTableWriter(const QString& path) : m_file(path)
{
    // The extra room lets a row run past the threshold, as the buffer is checked only after a
    // whole row, without growing it each time.
    m_buffer.reserve(FlushAt + 4096);
}

void CsvTableWriter::fail() const
{
    throw engine::EngineError(QStringLiteral("Datoteke %1 ni mogoče zapisati.")
                                  .arg(QDir::toNativeSeparators(m_file.fileName())));
}

// Digits are taken from the smallest up, and the loop goes on until one stands before the decimal
// point. For -5 units at scale 2 it writes 5, 0, the point and 0, then the sign: "-0,05". At scale
// 0 no point is written.
void CsvTableWriter::appendNumber(QByteArray& out, const Decimal& value, char point)
{
    const std::int64_t units = value.units();
    // The magnitude as unsigned: the smallest int64 has no positive twin.
    std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    // Written from the right into a buffer of its own, then appended at once: this runs for
    // every number of every row.
    char text[48];
    char* at = text + sizeof text;
    int n = 0;
    do {
        if (n == value.scale() && n > 0)
            *--at = point;
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++n;
    } while (magnitude > 0 || n <= value.scale());
    if (units < 0)
        *--at = '-';
    appendBytes(out, QByteArrayView(at, text + sizeof text - at));
}

QByteArray CsvTableWriter::number(const Decimal& value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

void CsvTableWriter::text(QStringView value)
{
    // Most cells have nothing to quote: written as UTF-8 in one pass, which gives up at the
    // first character that needs quoting or is half of a surrogate pair.
    const qsizetype start = m_buffer.size();
    // Three bytes per UTF-16 unit are the most the loop below writes, so it needs no check for
    // room; the surplus is cut off afterwards.
    m_buffer.resize(start + 3 * value.size());
    char* out = m_buffer.data() + start;
    bool plain = true;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (u == u';' || u == u'"' || u == u'\n' || u == u'\r') {
                plain = false;
                break;
            }
            *out++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *out++ = static_cast<char>(0xC0 | (u >> 6));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (c.isSurrogate()) {
            plain = false;
            break;
        } else {
            *out++ = static_cast<char>(0xE0 | (u >> 12));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    if (plain) {
        m_buffer.truncate(out - m_buffer.constData());
        return;
    }
    // Drops the partial output and starts the cell again. A cell that stopped only at a surrogate
    // is converted whole, so that pairs become one character; the rest are quoted with inner
    // quotes doubled, a"b becoming "a""b".
    m_buffer.truncate(start);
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
            // A journal shows one date on line after line: the last one's text is kept.
            const QDate d = v.toDate();
            // The test for empty text makes sure the first date is formatted, when nothing has
            // been kept yet.
            if (d != m_lastDate || m_lastDateText.isEmpty()) {
                int year = 0, month = 0, day = 0;
                d.getDate(&year, &month, &day);
                char text[32];
                twoDigits(text, day);
                text[2] = '.';
                twoDigits(text + 3, month);
                text[5] = '.';
                const auto end = std::to_chars(text + 6, text + sizeof text, year).ptr;
                m_lastDate = d;
                m_lastDateText = QByteArray(text, end - text);
            }
            // A null value matches none of the branches and leaves its field empty after the
            // semicolon, so later cells keep their columns.
            appendBytes(m_buffer, m_lastDateText);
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
    // Emptied only after the full length was written, so each byte goes out once.
    m_buffer.truncate(0);
}

// The last rows usually still wait in the buffer, hence the forced flush. Until commit() succeeds,
// a file already at the path keeps its old content.
void CsvTableWriter::finish()
{
    flush(true);
    if (!m_file.commit())
        fail();
}

} // namespace gk::report
