/*
 * Walks the records of a table file from first to last and checks each one as it passes. The
 * constructor takes the layout from the header. After that next() steps through a buffer of whole
 * records and verifies their fields' bytes, while values() makes values of the current record on
 * request. Memo text comes through a separate handle, so the main handle only moves forward. The
 * checksum depends on that order: next() and finish() extend one running value, which finish()
 * compares with the header's after reading the rest of the file.
 */
#include "engine/TableFile.h"

#include "engine/Error.h"
#include "engine/TableFileLayout.h"

#include <algorithm>
#include <cstring>

namespace gk::engine {

using namespace tablefile;

struct TableFileReader::Impl {
    TableFileInfo info;
    QList<int> offsets;
    QFile file;
    QFile memo; // a second handle: memo values are read out of order
    qint64 memoStart = 0;
    std::uint32_t dataCrc = 0;
    std::uint32_t crc = 0;
    // Records are read in large runs, the checksum taken over each run as it comes.
    QByteArray run;
    // Where the next record starts in `run`; once it reaches the end, next() refills the buffer.
    qsizetype at = 0;
    // Points into `run`, so it must not be kept across next(), which may refill the buffer. Null
    // until the first record is read.
    const char* record = nullptr;
    QList<Value> values;
    bool decoded = false; // values hold the current record's
    // Counts from 1, because next() raises it before checking the record; error messages use the
    // same number.
    std::int64_t current = 0;
    bool deleted = false;

    [[noreturn]] void badValue(const FieldDef& f) const
    {
        damaged(info.path, QStringLiteral("zapis %1 ima neveljavno vrednost v polju %2").arg(current).arg(f.name));
    }

    // Checks a field's bytes without making a value of them: every record is checked, while
    // values are made only for the records someone asks for.
    void check(const FieldDef& f, const char* p)
    {
        switch (f.type) {
        case FieldType::Char:
            // A high surrogate needs its low half within the same field, so one in the last unit
            // is refused. With width 2, D83D DE00 passes, and the extra step over DE00 keeps it
            // from being taken for a stray low half.
            for (int i = 0; i < f.width; ++i) {
                const std::uint16_t u = get<std::uint16_t>(p + 2 * i);
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (i + 1 >= f.width) badValue(f);
                    const std::uint16_t low = get<std::uint16_t>(p + 2 * (i + 1));
                    if (low < 0xDC00 || low > 0xDFFF) badValue(f);
                    ++i;
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    badValue(f);
                }
            }
            return;
        case FieldType::Numeric: {
            // The scale's digits come out of the width: a field of width 8 and scale 2 takes at
            // most 6 integer digits.
            if (Decimal(get<std::int64_t>(p), f.scale).integerDigits() > f.width - f.scale)
                badValue(f);
            return;
        }
        case FieldType::Date: {
            // Eight spaces stand for an empty date, which decode() returns as a null QDate.
            if (std::memcmp(p, "        ", 8) == 0)
                return;
            int digits[8];
            for (int i = 0; i < 8; ++i) {
                if (p[i] < '0' || p[i] > '9')
                    badValue(f);
                digits[i] = p[i] - '0';
            }
            const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
            // Digits alone do not make a date: 20230229 gets through the loop but is refused here.
            if (!QDate::isValid(y, digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]) || y == 0)
                badValue(f);
            return;
        }
        case FieldType::Logical:
            if (*p != 'T' && *p != 'F')
                badValue(f);
            return;
        case FieldType::Memo:
            // Only the text itself shows whether a memo is sound, so it is read and decoded here
            // and the result dropped; values() reads it again.
            decode(f, p);
            return;
        }
    }

    // A field already checked, as a value.
    Value decode(const FieldDef& f, const char* p)
    {
        switch (f.type) {
        case FieldType::Char: {
            QString t(f.width, Qt::Uninitialized);
            for (int i = 0; i < f.width; ++i)
                t[i] = QChar(get<std::uint16_t>(p + 2 * i));
            return t;
        }
        case FieldType::Numeric:
            return Decimal(get<std::int64_t>(p), f.scale);
        case FieldType::Date: {
            const QByteArrayView text(p, 8);
            if (text == QByteArrayView("        "))
                return QDate();
            return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
        }
        case FieldType::Logical:
            return *p == 'T';
        case FieldType::Memo: {
            const auto offset = get<std::uint64_t>(p);
            const auto length = get<std::uint32_t>(p + 8);
            const auto size = static_cast<std::uint64_t>(info.memoSize);
            // Comparing with what remains after the offset avoids a sum that could wrap around.
            // With 100 bytes of memo, offset 90 and length 20 fail because 20 > 10.
            if (offset > size || length > size - offset)
                badValue(f);
            if (length == 0)
                return QString();
            if (!memo.seek(memoStart + static_cast<qint64>(offset)))
                badValue(f);
            const QByteArray bytes = memo.read(length);
            if (bytes.size() != static_cast<qsizetype>(length))
                truncated(info.path, memo.size(), info.fileSize());
            QString text;
            if (!decodeUtf8(bytes, &text))
                badValue(f);
            return text;
        }
        }
        return {};
    }
};

TableFileReader::TableFileReader(const QString& path) : d(std::make_unique<Impl>())
{
    Header h = readHeader(d->file, path);
    d->info = h.info;
    d->offsets = h.offsets;
    d->dataCrc = h.dataCrc;
    // The memo area follows the last record directly: a header of 200 bytes and 10 records of 50
    // put it at 700. Offsets stored in memo fields count from there.
    d->memoStart = d->info.headerLength + d->info.rowCount * d->info.recordLength;
    d->values.resize(d->info.def.fields.size());
    if (h.hasMemo) {
        d->memo.setFileName(path);
        if (!d->memo.open(QIODevice::ReadOnly))
            throw EngineError(QStringLiteral("Datoteke %1 ni mogoče odpreti: %2").arg(shown(path), d->memo.errorString()));
    }
}

TableFileReader::~TableFileReader() = default;

const TableFileInfo& TableFileReader::info() const
{
    return d->info;
}

std::int64_t TableFileReader::recordNumber() const
{
    return d->current;
}

bool TableFileReader::isDeleted() const
{
    return d->deleted;
}

const QList<Value>& TableFileReader::values() const
{
    // Needs a record from next(). The list is reused, so a reference from an earlier call shows
    // the new record's values after the next decoding. If a memo cannot be read, `decoded` stays
    // false and a later call tries again.
    if (!d->decoded) {
        for (int i = 0; i < d->info.def.fields.size(); ++i)
            d->values[i] = d->decode(d->info.def.fields[i], d->record + d->offsets[i]);
        d->decoded = true;
    }
    return d->values;
}

const char* TableFileReader::fieldBytes(int field) const
{
    // Raw bytes inside `run`, valid until the next call to next().
    return d->record + d->offsets[field];
}

bool TableFileReader::next()
{
    if (d->current >= d->info.rowCount)
        return false;
    const qsizetype length = d->info.recordLength;
    if (d->at + length > d->run.size()) {
        // Fills about 1 MiB with whole records, so none is split between two runs: at 100 bytes
        // each that is 10485 records. A longer record than that still gets a run of its own, and
        // the last run stops short of the memo area.
        const std::int64_t records = std::min<std::int64_t>(d->info.rowCount - d->current, std::max<qsizetype>(1, ChunkSize * 16 / length));
        d->run.resize(static_cast<qsizetype>(records * length));
        if (d->file.read(d->run.data(), d->run.size()) != d->run.size())
            truncated(d->info.path, d->file.size(), d->info.fileSize());
        // Covers the whole run at once, including records not yet handed out, so finish() need
        // only go on from the file position.
        d->crc = tableFileCrc32(d->run, d->crc);
        d->at = 0;
    }
    d->record = d->run.constData() + d->at;
    d->at += length;
    ++d->current;
    // Without this, values() would return the previous record's values.
    d->decoded = false;
    const char* r = d->record;
    if (r[0] != ' ' && r[0] != '*')
        damaged(d->info.path, QStringLiteral("zapis %1 ima neveljavno oznako brisanja").arg(d->current));
    d->deleted = r[0] == '*';
    for (int i = 0; i < d->info.def.fields.size(); ++i)
        d->check(d->info.def.fields[i], r + d->offsets[i]);
    return true;
}

void TableFileReader::finish()
{
    // Records not visited and the memo area count for the checksum all the same.
    while (d->file.pos() < d->info.fileSize()) {
        // Limited to the expected size, so the loop ends exactly there. Afterwards the handle
        // stands at the end, and next() can serve only records already in `run`.
        const QByteArray chunk = d->file.read(std::min(ChunkSize, d->info.fileSize() - d->file.pos()));
        if (chunk.isEmpty())
            truncated(d->info.path, d->file.pos(), d->info.fileSize());
        d->crc = tableFileCrc32(chunk, d->crc);
    }
    if (d->crc != d->dataCrc)
        damaged(d->info.path, QStringLiteral("kontrolna vsota podatkov se ne ujema"));
}

} // namespace gk::engine
