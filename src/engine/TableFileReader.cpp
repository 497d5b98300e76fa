#include "engine/TableFile.h"

#include "engine/Error.h"
#include "engine/TableFileLayout.h"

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
    QByteArray record;
    QList<Value> values;
    std::int64_t current = 0;
    bool deleted = false;

    [[noreturn]] void badValue(const FieldDef& f) const
    {
        damaged(info.path, QStringLiteral("zapis %1 ima neveljavno vrednost v polju %2").arg(current).arg(f.name));
    }

    Value decode(const FieldDef& f, const char* p)
    {
        switch (f.type) {
        case FieldType::Char: {
            QString t(f.width, Qt::Uninitialized);
            for (int i = 0; i < f.width; ++i)
                t[i] = QChar(get<std::uint16_t>(p + 2 * i));
            if (!wellFormedUtf16(t))
                badValue(f);
            return t;
        }
        case FieldType::Numeric: {
            const Decimal n(get<std::int64_t>(p), f.scale);
            if (n.integerDigits() > f.width - f.scale)
                badValue(f);
            return n;
        }
        case FieldType::Date: {
            const QByteArrayView text(p, 8);
            if (text == QByteArrayView("        "))
                return QDate();
            for (char c : text)
                if (c < '0' || c > '9')
                    badValue(f);
            const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
            if (!date.isValid())
                badValue(f);
            return date;
        }
        case FieldType::Logical:
            if (*p != 'T' && *p != 'F')
                badValue(f);
            return *p == 'T';
        case FieldType::Memo: {
            const auto offset = get<std::uint64_t>(p);
            const auto length = get<std::uint32_t>(p + 8);
            const auto size = static_cast<std::uint64_t>(info.memoSize);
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
    d->memoStart = d->info.headerLength + d->info.rowCount * d->info.recordLength;
    d->record.resize(d->info.recordLength);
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
    return d->values;
}

bool TableFileReader::next()
{
    if (d->current >= d->info.rowCount)
        return false;
    if (d->file.read(d->record.data(), d->record.size()) != d->record.size())
        truncated(d->info.path, d->file.size(), d->info.fileSize());
    d->crc = tableFileCrc32(d->record, d->crc);
    ++d->current;
    const char* r = d->record.constData();
    if (r[0] != ' ' && r[0] != '*')
        damaged(d->info.path, QStringLiteral("zapis %1 ima neveljavno oznako brisanja").arg(d->current));
    d->deleted = r[0] == '*';
    for (int i = 0; i < d->info.def.fields.size(); ++i)
        d->values[i] = d->decode(d->info.def.fields[i], r + d->offsets[i]);
    return true;
}

void TableFileReader::finish()
{
    // Records not visited and the memo area count for the checksum all the same.
    while (d->file.pos() < d->info.fileSize()) {
        const QByteArray chunk = d->file.read(std::min(ChunkSize, d->info.fileSize() - d->file.pos()));
        if (chunk.isEmpty())
            truncated(d->info.path, d->file.pos(), d->info.fileSize());
        d->crc = tableFileCrc32(chunk, d->crc);
    }
    if (d->crc != d->dataCrc)
        damaged(d->info.path, QStringLiteral("kontrolna vsota podatkov se ne ujema"));
}

} // namespace gk::engine
