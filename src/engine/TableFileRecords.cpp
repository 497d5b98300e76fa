#include "engine/TableFileRecords.h"

#include "engine/Error.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace gk::engine::tablefile {

namespace {

void encodeField(const FieldDef& f, const Value& v, char* p)
{
    switch (f.type) {
    case FieldType::Char: {
        // The width counts characters, the file counts UTF-16 units: a character outside the
        // basic plane takes two, which the trailing padding can usually give back.
        QString t = v.toText();
        while (t.size() > f.width && t.endsWith(u' '))
            t.chop(1);
        if (t.size() > f.width)
            throw EngineError(QStringLiteral("Besedilo \"%1\" ne gre v polje %2 %3, ker znaki zunaj osnovne ravnine "
                                             "Unicode zasedejo po dve mesti.")
                                  .arg(t.trimmed(), f.name, f.notation()));
        if (!wellFormedUtf16(t))
            throw EngineError(QStringLiteral("Besedilo v polju %1 ni veljaven Unicode.").arg(f.name));
        t = t.leftJustified(f.width, u' ');
        for (int i = 0; i < f.width; ++i)
            put<std::uint16_t>(p + 2 * i, t[i].unicode());
        return;
    }
    case FieldType::Numeric:
        put<std::int64_t>(p, v.toDecimal().units());
        return;
    case FieldType::Date: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            std::memset(p, ' ', 8);
            return;
        }
        if (d.year() < 1 || d.year() > 9999)
            throw EngineError(QStringLiteral("Datuma %1 ni mogoče zapisati v polje %2.").arg(d.toString(Qt::ISODate), f.name));
        const QByteArray digits = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(p, digits.constData(), 8);
        return;
    }
    case FieldType::Logical:
        *p = v.toBool() ? 'T' : 'F';
        return;
    case FieldType::Memo:
        return; // placed apart, since its text goes to the memo area
    }
}

// Text units into a field of `width`, padded with spaces; false when they do not fit as
// they are (trailing spaces beyond the width aside) and need the general road.
template <typename Unit>
bool copyPlainText(const Unit* u, int n, int width, Unit limit, char* p)
{
    while (n > width && u[n - 1] == Unit(' '))
        --n;
    if (n > width)
        return false;
    int k = 0;
    if constexpr (sizeof(Unit) == 1) {
        // Eight bytes a step, checked and widened inside one word (a partly written field
        // that turns out not to be ASCII is written whole again by the slower road).
        for (; k + 8 <= n; k += 8) {
            std::uint64_t x = get<std::uint64_t>(reinterpret_cast<const char*>(u + k));
            if (x & 0x8080808080808080u)
                return false;
            for (int half = 0; half < 2; ++half, x >>= 32) {
                std::uint64_t w = x & 0xFFFFFFFFu;
                w = (w | w << 16) & 0x0000FFFF0000FFFFu;
                w = (w | w << 8) & 0x00FF00FF00FF00FFu;
                put<std::uint64_t>(p + 2 * k + 8 * half, w);
            }
        }
    }
    for (int j = k; j < n; ++j)
        if (!(u[j] < limit))
            return false;
    for (; k < n; ++k)
        put<std::uint16_t>(p + 2 * k, static_cast<std::uint16_t>(u[k]));
    for (k = n; k < width; ++k)
        put<std::uint16_t>(p + 2 * k, u' ');
    return true;
}

} // namespace

RecordEncoder::RecordEncoder(const TableDef& def) : m_def(def)
{
    m_offsets = fieldOffsets(def, &m_recordLength);
}

namespace {

// Where a run ended before a record was begun, so that a record that cannot be made leaves
// nothing of itself behind.
struct RunEnd {
    qsizetype records, memo, memoAt;
};

RunEnd endOf(const RecordRun& run)
{
    return {run.records.size(), run.memo.size(), run.memoAt.size()};
}

void cutBackTo(RecordRun& run, const RunEnd& end)
{
    run.records.truncate(end.records);
    run.memo.truncate(end.memo);
    run.memoAt.resize(end.memoAt);
}

} // namespace

char* RecordEncoder::newRecord(RecordRun& run, bool deleted) const
{
    const qsizetype at = run.records.size();
    run.records.resize(at + m_recordLength);
    char* r = run.records.data() + at;
    r[0] = deleted ? '*' : ' ';
    return r;
}

void RecordEncoder::placeMemo(RecordRun& run, const Value& v, qsizetype at) const
{
    const QByteArray utf8 = v.toText().toUtf8();
    if (utf8.size() > std::numeric_limits<std::uint32_t>::max())
        throw EngineError(QStringLiteral("Besedilo opombe je predolgo za datoteko tabele."));
    char* p = run.records.data() + at;
    put<std::uint64_t>(p, utf8.isEmpty() ? 0 : static_cast<std::uint64_t>(run.memo.size()));
    put<std::uint32_t>(p + 8, static_cast<std::uint32_t>(utf8.size()));
    if (utf8.isEmpty())
        return;
    run.memo.append(utf8);
    run.memoAt << at;
}

void RecordEncoder::encode(RecordRun& run, int field, const Value& v, qsizetype at) const
{
    const FieldDef& f = m_def.fields[field];
    if (f.type == FieldType::Memo)
        placeMemo(run, v, at);
    else
        encodeField(f, v, run.records.data() + at);
}

void RecordEncoder::append(RecordRun& run, const QList<Value>& values, bool deleted) const
{
    if (values.size() != m_def.fields.size())
        throw EngineError(QStringLiteral("Zapis za tabelo %1 mora imeti %2 polj.").arg(m_def.name).arg(m_def.fields.size()));
    const RunEnd before = endOf(run);
    const qsizetype start = before.records;
    newRecord(run, deleted);
    try {
        for (int i = 0; i < values.size(); ++i)
            encode(run, i, normalize(m_def.fields[i], values[i]), start + m_offsets[i]);
    } catch (const EngineError&) {
        cutBackTo(run, before);
        throw;
    }
    ++run.rows;
}

void RecordEncoder::appendStored(RecordRun& run, sqlite3_stmt* h, int firstColumn, bool deleted) const
{
    const RunEnd before = endOf(run);
    const qsizetype start = before.records;
    char* r = newRecord(run, deleted);
    try {
        for (int i = 0; i < m_def.fields.size(); ++i) {
            const FieldDef& f = m_def.fields[i];
            const int col = firstColumn + i;
            char* p = r + m_offsets[i];
            // One column call per field, the rest read from its value: in a serialized
            // connection each column call takes the connection's lock, which costs more
            // than the copying.
            sqlite3_value* cell = sqlite3_column_value(h, col);
            const int kind = sqlite3_value_type(cell);
            // Stored values of the plain kinds are copied; anything else takes the general road.
            if (f.type == FieldType::Char && kind == SQLITE_TEXT) {
                // Stored as UTF-8: plain ASCII goes over byte by byte, without SQLite
                // converting it to UTF-16 first.
                if (copyPlainText(sqlite3_value_text(cell), sqlite3_value_bytes(cell), f.width,
                                  static_cast<unsigned char>(0x80), p))
                    continue;
                if (copyPlainText(static_cast<const char16_t*>(sqlite3_column_text16(h, col)),
                                  sqlite3_column_bytes16(h, col) / 2, f.width, char16_t(0xD800), p))
                    continue;
            } else if (f.type == FieldType::Numeric && kind == SQLITE_INTEGER) {
                put<std::int64_t>(p, sqlite3_value_int64(cell));
                continue;
            } else if (f.type == FieldType::Date && kind == SQLITE_TEXT) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(cell));
                const int n = sqlite3_value_bytes(cell);
                if (n == 0) {
                    std::memset(p, ' ', 8);
                    continue;
                }
                if (n == 10 && t[4] == '-' && t[7] == '-' && t[0] != '0') {
                    std::memcpy(p, t, 4);
                    std::memcpy(p + 4, t + 5, 2);
                    std::memcpy(p + 6, t + 8, 2);
                    continue;
                }
            } else if (f.type == FieldType::Logical && kind == SQLITE_INTEGER) {
                *p = sqlite3_value_int64(cell) ? 'T' : 'F';
                continue;
            }
            const Value v = storedValue(f, kind == SQLITE_INTEGER, sqlite3_value_int64(cell), [&] {
                const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
                return text ? QString::fromUtf8(text, sqlite3_value_bytes(cell)) : QString();
            });
            encode(run, i, normalize(f, v), start + m_offsets[i]);
        }
    } catch (const EngineError&) {
        cutBackTo(run, before);
        throw;
    }
    ++run.rows;
}

} // namespace gk::engine::tablefile
