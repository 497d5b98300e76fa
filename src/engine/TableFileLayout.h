#pragma once

// The byte layout of table files, shared by their writer and their reader; not for use
// outside the engine. docs/table-file-format.md describes the same layout for people.

#include "engine/TableFile.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <cstdint>

namespace gk::engine::tablefile {

inline constexpr char Magic[8] = {'G', 'K', 'T', 'A', 'B', 'L', 'E', '\0'};
inline constexpr std::uint32_t FormatVersion = 1;
inline constexpr int FixedLength = 48;
inline constexpr int FieldEntryLength = 40;
inline constexpr int FieldNameLength = 32;
inline constexpr int TableNameLength = 64;
inline constexpr std::uint32_t MaxFields = 65535;
inline constexpr qint64 ChunkSize = 64 * 1024;

// Positions in the fixed part of the header and in one field entry.
inline constexpr int OffVersion = 8, OffHeaderLength = 12, OffRecordCount = 16, OffRecordLength = 24,
                     OffFieldCount = 28, OffMemoSize = 32, OffDataCrc = 40, OffReserved = 44;
inline constexpr int OffType = 32, OffScale = 33, OffWidth = 34, OffOffset = 36;

constexpr std::uint32_t headerLengthFor(std::uint32_t fields)
{
    return FixedLength + fields * FieldEntryLength + TableNameLength + 4;
}

template <typename T>
void put(char* p, T v)
{
    qToLittleEndian<T>(v, p);
}
template <typename T>
T get(const char* p)
{
    return qFromLittleEndian<T>(p);
}

int storedSize(const FieldDef& f);
// Only the fields a writer can describe; a reader refuses anything else as damage.
bool validField(const FieldDef& f);
bool putName(char* dst, int size, const QString& name);
// Offsets of the fields in a record: the deletion flag first, then the fields in order.
QList<int> fieldOffsets(const TableDef& def, qint64* recordLength);
QByteArray buildHeader(const TableDef& def, const QList<int>& offsets, std::uint32_t recordLength, std::uint64_t rows,
                       std::uint64_t memoSize, std::uint32_t dataCrc);

struct Header {
    TableFileInfo info;
    QList<int> offsets;
    std::uint32_t dataCrc = 0;
    bool hasMemo = false;
};
// Reads and checks the header and the file's size; leaves the file at the first record.
Header readHeader(QFile& file, const QString& path);

// Strict: bytes that are not UTF-8 are damage, not something to replace silently.
bool decodeUtf8(QByteArrayView bytes, QString* out);
bool wellFormedUtf16(const QString& s);

QString shown(const QString& path);
[[noreturn]] void notOurs(const QString& path);
[[noreturn]] void truncated(const QString& path, qint64 size, qint64 needed);
[[noreturn]] void damaged(const QString& path, const QString& detail);
[[noreturn]] void cannotWrite(const QString& path, const QString& why);

} // namespace gk::engine::tablefile
