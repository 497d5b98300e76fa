#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace gk::report {

// Appends without QByteArray's general insertion, into room the buffer keeps: the writers of
// files build them of millions of short pieces.
inline void appendBytes(QByteArray& out, QByteArrayView bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), static_cast<size_t>(bytes.size()));
}

} // namespace gk::report
