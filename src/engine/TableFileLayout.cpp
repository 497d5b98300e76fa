/*
 * Lays out and reads back the header of a table file, and computes the checksum that protects it.
 * Writing goes from a table definition through field sizes and offsets to a finished block of
 * bytes whose last four are its own checksum. Reading takes the same path backwards, and checks
 * each value before a later step relies on it. Both directions share the size, type letter and
 * field rules here, so a change to one of those changes what is written and what is accepted
 * together. Faults leave as exceptions with a message naming the file.
 */
#include "engine/TableFileLayout.h"

#include "engine/Error.h"

#include <QDir>
#include <QStringDecoder>

#include <array>
#include <cstring>
#include <limits>

namespace gk::engine {

namespace {

// Slicing by eight: eight tables let the loop take eight bytes a step, which keeps the
// checksum well below the cost of the disk on a backup or restore of a large table.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
// Table 0 is the usual byte-at-a-time table. Entry t[k][i] is what byte i becomes once k zero
// bytes have followed it, so each table is made from the one before by one more zero-byte step.
constexpr CrcTables makeCrcTables()
{
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}
constexpr CrcTables Crc = makeCrcTables();

} // namespace

// The register is the inverse of the checksum, so inverting on entry undoes the inversion of the
// previous result and the sum carries on. A start of 0 gives the register 0xFFFFFFFF, and empty
// data returns `crc` unchanged.
std::uint32_t tableFileCrc32(QByteArrayView data, std::uint32_t crc)
{
    std::uint32_t c = ~crc;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    qsizetype n = data.size();
    for (; n >= 8; p += 8, n -= 8) {
        // Putting the bytes together by shifts gives the same value on any byte order and needs no
        // aligned data. The register is 32 bits wide, so it touches only the first four of the
        // eight bytes.
        const std::uint32_t lo = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                      std::uint32_t(p[3]) << 24);
        // A byte is looked up in the table for the number of bytes that follow it in this step:
        // seven follow p[0], hence Crc[7], and none follow p[7], hence Crc[0].
        c = Crc[7][lo & 0xFF] ^ Crc[6][(lo >> 8) & 0xFF] ^ Crc[5][(lo >> 16) & 0xFF] ^ Crc[4][lo >> 24] ^
            Crc[3][p[4]] ^ Crc[2][p[5]] ^ Crc[1][p[6]] ^ Crc[0][p[7]];
    }
    // The last zero to seven bytes go one at a time.
    for (; n > 0; ++p, --n)
        c = Crc[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

namespace {

// Multiplication modulo the CRC polynomial, bits reflected as the checksum keeps them.
std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b)
{
    // Bit 31 stands for x^0 and bit 30 for x^1. The loop walks down the bits of `a` while `b` is
    // multiplied by x at each step, and stops after the lowest set bit of `a`. So `a` must not be
    // zero; both callers pass a power of x there. `b` may be zero.
    std::uint32_t m = 1u << 31, p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0)
                break;
        }
        m >>= 1;
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return p;
}

// x to the power 8n modulo the polynomial: what n bytes of zeros do to a checksum.
std::uint32_t shiftForBytes(std::uint64_t n)
{
    // x^(2^k) for k = 0..31; the powers repeat after 32 squarings, as zlib relies on.
    static const std::array<std::uint32_t, 32> squares = [] {
        std::array<std::uint32_t, 32> t{};
        t[0] = 1u << 30; // x^1
        for (std::size_t k = 1; k < t.size(); ++k)
            t[k] = multiplyModP(t[k - 1], t[k - 1]);
        return t;
    }();
    std::uint32_t p = 1u << 31; // x^0
    // n bytes are 8n bits, so bit 0 of n stands for x^8, which is squares[3]. For n = 5, bits 0
    // and 2 pick squares[3] and squares[5]: x^8 times x^32 is x^40.
    for (std::size_t k = 3; n; n >>= 1, ++k)
        if (n & 1)
            p = multiplyModP(squares[k & 31], p);
    return p;
}

} // namespace

// Moves the first checksum on over `secondLength` zero bytes, then adds the second by xor. The
// inversions of the two sums cancel out, so finished checksums go in as they are. With an empty
// second run the factor is x^0 and `second` is 0, which gives back `first`.
std::uint32_t tableFileCrc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength)
{
    return multiplyModP(shiftForBytes(secondLength), first) ^ second;
}

namespace tablefile {

namespace {

char typeLetter(FieldType t)
{
    switch (t) {
    case FieldType::Char:
        return 'C';
    case FieldType::Numeric:
        return 'N';
    case FieldType::Date:
        return 'D';
    case FieldType::Logical:
        return 'L';
    case FieldType::Memo:
        return 'M';
    }
    return '?';
}

// Searches through typeLetter, so the letters are kept in one place, but a new type must also join
// this list to be readable. Case matters, and `out` is left alone when nothing matches.
bool typeFromLetter(char c, FieldType* out)
{
    for (FieldType t : {FieldType::Char, FieldType::Numeric, FieldType::Date, FieldType::Logical, FieldType::Memo})
        if (typeLetter(t) == c) {
            *out = t;
            return true;
        }
    return false;
}

// A name ends at its first zero byte or fills the whole space without one. Anything but zeros
// after the end is refused, as are an empty name and bad UTF-8.
bool getName(const char* src, int size, QString* out)
{
    const QByteArrayView bytes(src, size);
    qsizetype end = bytes.indexOf('\0');
    if (end < 0)
        end = size;
    for (qsizetype i = end; i < size; ++i)
        if (src[i] != '\0')
            return false;
    return end > 0 && decodeUtf8(bytes.first(end), out);
}

} // namespace

// Bytes a field takes in each record. Char takes two bytes per unit of width, so width 10 takes
// 20. A memo field takes 12 whatever its content, as the memo bytes are counted apart in the
// header's memo size.
int storedSize(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Char:
        return 2 * f.width;
    case FieldType::Numeric:
    case FieldType::Date:
        return 8;
    case FieldType::Logical:
        return 1;
    case FieldType::Memo:
        return 12;
    }
    return 0;
}

// The upper width limit is what the header's 16-bit width can hold. A numeric scale may not exceed
// the width: width 10 with scale 2 passes, width 2 with scale 3 does not. The other types have a
// fixed size, so both numbers must be 0.
bool validField(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Char:
        return f.width >= 1 && f.width <= 0xFFFF && f.scale == 0;
    case FieldType::Numeric:
        return f.width >= 1 && f.width <= 0xFFFF && f.scale >= 0 && f.scale <= std::min(f.width, Decimal::MaxScale);
    default:
        return f.width == 0 && f.scale == 0;
    }
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void notOurs(const QString& path)
{
    throw FileFormatError(QStringLiteral("Datoteka %1 ni datoteka tabele.").arg(shown(path)));
}

[[noreturn]] void truncated(const QString& path, qint64 size, qint64 needed)
{
    throw FileFormatError(
        QStringLiteral("Datoteka %1 je okrnjena: velika je %2 B, potrebnih je %3 B.").arg(shown(path)).arg(size).arg(needed));
}

[[noreturn]] void damaged(const QString& path, const QString& detail)
{
    throw FileFormatError(QStringLiteral("Datoteka %1 je poškodovana: %2.").arg(shown(path), detail));
}

[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw EngineError(QStringLiteral("Datoteke %1 ni mogoče zapisati: %2").arg(shown(path), why));
}

// Stateless decoding makes a sequence cut off at the end an error instead of keeping it for a next
// call, and a leading byte order mark stays in the text as a character. `out` is written even when
// the result is false.
bool decodeUtf8(QByteArrayView bytes, QString* out)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *out = dec.decode(bytes);
    return !dec.hasError();
}

// A high surrogate must be followed at once by a low one, and a low one may not stand alone: D83D
// DE00 passes, DE00 D83D fails at its first unit.
bool wellFormedUtf16(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// `size` counts UTF-8 bytes, not characters. No padding is written, so the space must already be
// zeroed, as buildHeader's is; a name of exactly `size` bytes has no zero after it.
bool putName(char* dst, int size, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    if (utf8.isEmpty() || utf8.size() > size || utf8.contains('\0'))
        return false;
    std::memcpy(dst, utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return true;
}

// Fields lie one after another from byte 1, with byte 0 outside them all. Char 10, Date and
// Logical give offsets 1, 21 and 29 and a record length of 30. Offsets are capped at the largest
// int, while the length is given in full so that the caller can see it is too large.
QList<int> fieldOffsets(const TableDef& def, qint64* recordLength)
{
    QList<int> offsets;
    qint64 at = 1;
    for (const FieldDef& f : def.fields) {
        offsets << static_cast<int>(std::min<qint64>(at, std::numeric_limits<int>::max()));
        at += storedSize(f);
    }
    *recordLength = at;
    return offsets;
}

QByteArray buildHeader(const TableDef& def, const QList<int>& offsets, std::uint32_t recordLength, std::uint64_t rows,
                       std::uint64_t memoSize, std::uint32_t dataCrc)
{
    const auto fields = static_cast<std::uint32_t>(def.fields.size());
    const std::uint32_t length = headerLengthFor(fields);
    // Starting from zeros pads the names and leaves the reserved word 0, which readHeader insists
    // on.
    QByteArray h(length, '\0');
    char* p = h.data();
    std::memcpy(p, Magic, sizeof Magic);
    put<std::uint32_t>(p + OffVersion, FormatVersion);
    put<std::uint32_t>(p + OffHeaderLength, length);
    put<std::uint64_t>(p + OffRecordCount, rows);
    put<std::uint32_t>(p + OffRecordLength, recordLength);
    put<std::uint32_t>(p + OffFieldCount, fields);
    put<std::uint64_t>(p + OffMemoSize, memoSize);
    put<std::uint32_t>(p + OffDataCrc, dataCrc);
    for (std::uint32_t i = 0; i < fields; ++i) {
        const FieldDef& f = def.fields[i];
        char* e = p + FixedLength + i * FieldEntryLength;
        putName(e, FieldNameLength, f.name);
        e[OffType] = typeLetter(f.type);
        e[OffScale] = static_cast<char>(f.scale);
        put<std::uint16_t>(e + OffWidth, static_cast<std::uint16_t>(f.width));
        put<std::uint32_t>(e + OffOffset, static_cast<std::uint32_t>(offsets[i]));
    }
    putName(p + FixedLength + fields * FieldEntryLength, TableNameLength, def.name);
    // Must come last: the checksum covers every byte before it.
    put<std::uint32_t>(p + length - 4, tableFileCrc32(QByteArrayView(p, length - 4)));
    return h;
}

// On success the file stays open, positioned just past the header. The data checksum is only
// handed back here, not checked.
Header readHeader(QFile& file, const QString& path)
{
    Header h;
    h.info.path = path;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Datoteke %1 ni mogoče odpreti: %2").arg(shown(path), file.errorString()));
    const qint64 size = file.size();
    QByteArray header = file.read(FixedLength);
    if (header.size() < qsizetype(sizeof Magic) || std::memcmp(header.constData(), Magic, sizeof Magic) != 0)
        notOurs(path);
    if (header.size() < FixedLength)
        truncated(path, size, FixedLength);
    const char* p = header.constData();
    const auto version = get<std::uint32_t>(p + OffVersion);
    if (version == 0)
        damaged(path, QStringLiteral("glava ni veljavna"));
    // Checked before the fields after it are read, since another version may lay them out
    // differently.
    if (version != FormatVersion)
        throw FileFormatError(QStringLiteral("Datoteka %1 je zapisana v različici %2 oblike datotek tabel, ki je ta program ne pozna.")
                                  .arg(shown(path))
                                  .arg(version));
    const auto fields = get<std::uint32_t>(p + OffFieldCount);
    const auto headerLength = get<std::uint32_t>(p + OffHeaderLength);
    // The length must follow from the field count before it is trusted to find the checksum.
    if (fields < 1 || fields > MaxFields || headerLength != headerLengthFor(fields))
        damaged(path, QStringLiteral("glava ni veljavna"));
    if (size < headerLength)
        truncated(path, size, headerLength);
    // The read can still bring less than the size measured above, so its length is checked again.
    header += file.read(headerLength - FixedLength);
    if (header.size() != qsizetype(headerLength))
        truncated(path, header.size(), headerLength);
    p = header.constData();
    // A match shows only that the bytes are those that were summed, so the values in them are
    // still checked one by one below.
    if (tableFileCrc32(QByteArrayView(p, headerLength - 4)) != get<std::uint32_t>(p + headerLength - 4))
        damaged(path, QStringLiteral("kontrolna vsota glave se ne ujema"));
    if (get<std::uint32_t>(p + OffReserved) != 0)
        damaged(path, QStringLiteral("glava ni veljavna"));

    // Keeps the same running sum as fieldOffsets; the two must change together.
    qint64 offset = 1;
    for (std::uint32_t i = 0; i < fields; ++i) {
        const char* e = p + FixedLength + i * FieldEntryLength;
        FieldDef f;
        const bool named = getName(e, FieldNameLength, &f.name);
        // Messages give the field's number, counted from 1, when its name cannot be read.
        const QString which = named ? f.name : QString::number(i + 1);
        if (!named || !typeFromLetter(e[OffType], &f.type))
            damaged(path, QStringLiteral("opis polja %1 ni veljaven").arg(which));
        f.scale = static_cast<unsigned char>(e[OffScale]);
        f.width = get<std::uint16_t>(e + OffWidth);
        // The stored offset must equal the running sum, so gaps, overlaps and reordered fields are
        // refused.
        if (!validField(f) || get<std::uint32_t>(e + OffOffset) != offset)
            damaged(path, QStringLiteral("opis polja %1 ni veljaven").arg(which));
        if (h.info.def.fieldIndex(f.name) >= 0)
            damaged(path, QStringLiteral("polje %1 je opisano dvakrat").arg(f.name));
        // The cast can lose bits only when the record is longer than an int can hold, and the
        // record length check after the loop refuses such a header.
        h.offsets << static_cast<int>(offset);
        offset += storedSize(f);
        h.hasMemo = h.hasMemo || f.type == FieldType::Memo;
        h.info.def.fields << f;
    }
    if (!getName(p + FixedLength + fields * FieldEntryLength, TableNameLength, &h.info.def.name))
        damaged(path, QStringLiteral("ime tabele ni veljavno"));
    if (get<std::uint32_t>(p + OffRecordLength) != offset || offset > std::numeric_limits<std::int32_t>::max())
        damaged(path, QStringLiteral("dolžina zapisa se ne ujema z opisom polj"));
    const auto rows = get<std::uint64_t>(p + OffRecordCount);
    const auto memoSize = get<std::uint64_t>(p + OffMemoSize);
    if (!h.hasMemo && memoSize != 0)
        damaged(path, QStringLiteral("glava ni veljavna"));

    // A count too large for any file can only mean the file lacks most of its records.
    constexpr auto maxSize = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    std::uint64_t records = 0, expected = 0;
    if (__builtin_mul_overflow(rows, static_cast<std::uint64_t>(offset), &records)
        || __builtin_add_overflow(records, std::uint64_t(headerLength) + memoSize, &expected) || expected > maxSize)
        truncated(path, size, std::numeric_limits<qint64>::max());
    // Missing bytes are reported as truncation, surplus bytes as damage. With 10 records of 30
    // bytes and no memo, 299 bytes after the header is the first case and 301 the second.
    if (std::uint64_t(size) < expected)
        truncated(path, size, static_cast<qint64>(expected));
    if (std::uint64_t(size) > expected)
        damaged(path, QStringLiteral("velika je %1 B, po glavi bi morala biti %2 B").arg(size).arg(expected));

    h.info.headerLength = static_cast<int>(headerLength);
    h.info.recordLength = static_cast<int>(offset);
    h.info.rowCount = static_cast<std::int64_t>(rows);
    h.info.memoSize = static_cast<std::int64_t>(memoSize);
    h.dataCrc = get<std::uint32_t>(p + OffDataCrc);
    return h;
}

} // namespace tablefile
} // namespace gk::engine
