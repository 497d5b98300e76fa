/*
 * Writes a zip archive without seeking back. begin puts out a member's header with zero sizes,
 * write passes the data through zlib by way of m_out, and end appends the CRC and sizes and notes
 * an Entry; finish turns the entries into the central directory. Output goes through put, which
 * holds it to the limit and advances m_offset, the source of the offsets in the directory. Methods
 * report failure by returning false.
 */
#include "report/ZipStream.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace gk::report {

namespace {

constexpr qsizetype OutputChunk = 256 * 1024;
// Bit 3: sizes and CRC follow the data; bit 11: names are UTF-8.
constexpr std::uint16_t Flags = 0x0008 | 0x0800;
constexpr std::uint16_t Deflated = 8;
constexpr std::uint16_t Version = 20;

// Bytes go out lowest first whatever the host's order: 0x04034b50 becomes 50 4B 03 04.
void u16(QByteArray& out, std::uint32_t v)
{
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
}

void u32(QByteArray& out, std::uint32_t v)
{
    u16(out, v & 0xFFFF);
    u16(out, v >> 16);
}

} // namespace

// One zlib stream serves the members in turn. ready keeps begin from using a stream that failed to
// initialise, and the destructor from ending it.
struct ZipStream::Deflater {
    z_stream z;
    bool ready = false;
    Deflater()
    {
        std::memset(&z, 0, sizeof z);
        // Raw deflate, as a zip member holds it; the fastest level, since a sheet of a million
        // rows is mostly the same tags over and over and packs well at any level.
        ready = deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&z);
    }
};

// Capping the limit at Limit is what lets sizes and offsets be narrowed to 32 bits further down.
ZipStream::ZipStream(QIODevice& device, std::uint64_t limit)
    : m_device(device), m_limit(std::min(limit, Limit)), m_z(std::make_unique<Deflater>())
{
    m_out.resize(OutputChunk);
    // MS-DOS time of day and date, local as the format has it.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // 17 May 2024 packs as 44 << 9 | 5 << 5 | 17 = 22705. An earlier year than 1980 counts as
    // 1980, since the field cannot hold a negative one.
    m_date = static_cast<std::uint16_t>(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
    m_time = static_cast<std::uint16_t>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

ZipStream::~ZipStream() = default;

// Returns false so that callers can return its result directly. The flag is not cleared again.
bool ZipStream::overLimit()
{
    m_tooLarge = true;
    return false;
}

bool ZipStream::put(const QByteArray& bytes)
{
    // Tested before writing, so m_offset cannot pass the limit.
    if (m_offset + static_cast<std::uint64_t>(bytes.size()) > m_limit)
        return overLimit();
    if (m_device.write(bytes) != bytes.size())
        return false;
    m_offset += static_cast<std::uint64_t>(bytes.size());
    return true;
}

bool ZipStream::begin(const QByteArray& name)
{
    if (!m_z->ready || !end())
        return false;
    // The closing record counts members in 16 bits.
    if (m_entries.size() >= 0xFFFF)
        return overLimit();
    QByteArray header;
    u32(header, 0x04034b50);
    u16(header, Version);
    u16(header, Flags);
    u16(header, Deflated);
    u16(header, m_time);
    u16(header, m_date);
    u32(header, 0); // CRC and sizes: in the descriptor
    u32(header, 0);
    u32(header, 0);
    u16(header, static_cast<std::uint32_t>(name.size()));
    u16(header, 0);
    header.append(name);
    // Taken before the header goes out, because the directory points at the header and not at the
    // data.
    m_start = m_offset;
    if (!put(header))
        return false;
    m_current = name;
    m_plain = m_packed = 0;
    m_crc = static_cast<std::uint32_t>(crc32_z(0, nullptr, 0));
    m_open = true;
    return true;
}

bool ZipStream::deflateInto(int flush)
{
    z_stream& z = m_z->z;
    // A full output buffer may mean zlib holds more, so the loop runs until space is left over,
    // and by then the input is used up. Z_FINISH goes on until zlib reports the stream's end.
    do {
        z.next_out = reinterpret_cast<Bytef*>(m_out.data());
        z.avail_out = static_cast<uInt>(m_out.size());
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        const qsizetype produced = m_out.size() - static_cast<qsizetype>(z.avail_out);
        if (produced > 0) {
            m_packed += static_cast<std::uint64_t>(produced);
            if (m_packed > m_limit)
                return overLimit();
            // The wrapped bytes are not copied; they must be written before the next round
            // overwrites m_out.
            if (!put(QByteArray::fromRawData(m_out.constData(), produced)))
                return false;
        }
        if (flush == Z_FINISH && rc == Z_STREAM_END)
            return true;
    } while (z.avail_out == 0 || (flush == Z_FINISH));
    return true;
}

bool ZipStream::write(const char* data, std::size_t size)
{
    if (!m_open)
        return false;
    if (m_plain + size > m_limit)
        return overLimit();
    m_plain += size;
    const auto* bytes = reinterpret_cast<const Bytef*>(data);
    m_crc = static_cast<std::uint32_t>(crc32_z(m_crc, bytes, size));
    z_stream& z = m_z->z;
    // zlib counts input in uInt: a larger block goes in as several.
    while (size > 0) {
        // A block of 2.5 GiB goes in as 1, 1 and 0.5 GiB.
        const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = part;
        if (!deflateInto(Z_NO_FLUSH))
            return false;
        bytes += part;
        size -= part;
    }
    return true;
}

bool ZipStream::end()
{
    // Lets begin run for the first member and finish for an archive without members.
    if (!m_open)
        return true;
    m_open = false;
    z_stream& z = m_z->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    // The reset readies the stream for the next member with its settings kept.
    if (!deflateInto(Z_FINISH) || deflateReset(&z) != Z_OK)
        return false;
    QByteArray descriptor;
    u32(descriptor, 0x08074b50);
    u32(descriptor, m_crc);
    u32(descriptor, static_cast<std::uint32_t>(m_packed));
    u32(descriptor, static_cast<std::uint32_t>(m_plain));
    if (!put(descriptor))
        return false;
    m_entries.append({m_current, m_crc, static_cast<std::uint32_t>(m_packed), static_cast<std::uint32_t>(m_plain),
                      static_cast<std::uint32_t>(m_start)});
    return true;
}

bool ZipStream::finish()
{
    if (!end())
        return false;
    const std::uint64_t directory = m_offset;
    QByteArray out;
    for (const Entry& e : m_entries) {
        u32(out, 0x02014b50);
        u16(out, Version);
        u16(out, Version);
        u16(out, Flags);
        u16(out, Deflated);
        u16(out, m_time);
        u16(out, m_date);
        u32(out, e.crc);
        u32(out, e.packed);
        u32(out, e.plain);
        u16(out, static_cast<std::uint32_t>(e.name.size()));
        u16(out, 0); // extra field
        u16(out, 0); // comment
        u16(out, 0); // disk
        u16(out, 0); // internal attributes
        u32(out, 0); // external attributes
        u32(out, e.offset);
        out.append(e.name);
    }
    // Taken before the closing record is appended, as the size covers the directory entries alone.
    const auto size = static_cast<std::uint32_t>(out.size());
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(m_entries.size()));
    u16(out, static_cast<std::uint32_t>(m_entries.size()));
    u32(out, size);
    u32(out, static_cast<std::uint32_t>(directory));
    u16(out, 0);
    return put(out);
}

} // namespace gk::report
