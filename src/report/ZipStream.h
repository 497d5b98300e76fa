#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <cstdint>
#include <memory>

namespace gk::report {

// A zip archive written front to back onto a device, one member at a time: each member is
// deflated as it comes and its sizes follow it in a data descriptor, so nothing of it is kept.
// The plain (32-bit) format only: every member and the archive as a whole stay under 4 GiB;
// `write` and `finish` return false when they would not, or when the device fails.
class ZipStream {
public:
    // The largest member or archive the format holds.
    static constexpr std::uint64_t Limit = 0xFFFFFFFFu;

    // `limit` is the format's unless a test asks for less.
    explicit ZipStream(QIODevice& device, std::uint64_t limit = Limit);
    ~ZipStream();
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    // Ends the member being written, if any, and starts the next.
    bool begin(const QByteArray& name);
    // Appends to the current member; `data` may be reused once it returns.
    bool write(const char* data, std::size_t size);
    bool write(const QByteArray& data) { return write(data.constData(), static_cast<std::size_t>(data.size())); }
    // Bytes given to the current member so far.
    std::uint64_t written() const { return m_plain; }
    // Ends the last member and writes the directory; the device is then complete.
    bool finish();
    // True when the last failure was the size limit, not the device.
    bool tooLarge() const { return m_tooLarge; }

private:
    struct Entry {
        QByteArray name;
        std::uint32_t crc;
        std::uint32_t packed;
        std::uint32_t plain;
        std::uint32_t offset;
    };
    bool end();
    bool deflateInto(int flush);
    bool put(const QByteArray& bytes);
    bool overLimit();

    QIODevice& m_device;
    std::uint64_t m_limit;
    struct Deflater;
    std::unique_ptr<Deflater> m_z;
    QList<Entry> m_entries;
    QByteArray m_out;
    QByteArray m_current;
    std::uint64_t m_offset = 0; // bytes on the device
    std::uint64_t m_start = 0;  // where the current member's header starts
    std::uint64_t m_plain = 0;
    std::uint64_t m_packed = 0;
    std::uint32_t m_crc = 0;
    std::uint16_t m_time = 0;
    std::uint16_t m_date = 0;
    bool m_open = false;
    bool m_tooLarge = false;
};

} // namespace gk::report
