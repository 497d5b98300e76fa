#include "engine/AuditTrailValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <vector>

namespace gk::engine::audit {

namespace {

// The local time of an entry, 'YYYY-MM-DD HH:MM:SS', formatted once a second: a bulk write
// records many entries in the same second.
void timeResult(sqlite3_context* ctx)
{
    thread_local std::time_t second = -1;
    thread_local char text[32] = {};
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        std::tm local{};
        localtime_r(&now, &local);
        if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
            text[0] = '\0';
        second = now;
    }
    sqlite3_result_text(ctx, text, -1, SQLITE_TRANSIENT);
}

// Appends JSON text of a string to `out` at `n`, as json_array() escapes it; `out` has room.
char* appendJsonString(char* out, const char* p, int n)
{
    static const char hex[] = "0123456789abcdef";
    *out++ = '"';
    for (int i = 0; i < n; ++i) {
        const unsigned char ch = static_cast<unsigned char>(p[i]);
        if (ch == '"' || ch == '\\') {
            *out++ = '\\';
            *out++ = char(ch);
        } else if (ch < 0x20) {
            const char named = ch == '\b' ? 'b' : ch == '\f' ? 'f' : ch == '\n' ? 'n' : ch == '\r' ? 'r'
                             : ch == '\t' ? 't' : 0;
            *out++ = '\\';
            if (named) {
                *out++ = named;
            } else {
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[ch >> 4];
                *out++ = hex[ch & 0xf];
            }
        } else {
            *out++ = char(ch);
        }
    }
    *out++ = '"';
    return out;
}

// The most a value can take in JSON: six bytes a character escaped, or a number.
std::size_t roomFor(sqlite3_value* v)
{
    return 32 + 6 * std::size_t(std::max(0, sqlite3_value_bytes(v)));
}

// Appends the JSON of one value at `out`, which has roomFor(v), as json_array() writes it;
// text without its trailing spaces when `trim`. Null when the value is a BLOB, which JSON
// cannot hold.
char* appendValue(char* out, sqlite3_value* v, bool trim)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::copy_n("null", 4, out);
    case SQLITE_INTEGER:
        return std::to_chars(out, out + 32, sqlite3_value_int64(v)).ptr;
    case SQLITE_FLOAT:
        sqlite3_snprintf(32, out, "%!0.15g", sqlite3_value_double(v));
        return out + std::strlen(out);
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        int n = sqlite3_value_bytes(v);
        if (trim)
            while (n > 0 && p[n - 1] == ' ')
                --n;
        return appendJsonString(out, p, n);
    }
    default:
        return nullptr;
    }
}

// A buffer of at least `room` bytes, kept for the next call on this thread.
char* bufferOf(std::size_t room)
{
    thread_local std::vector<char> buffer;
    if (buffer.size() < room)
        buffer.resize(room);
    return buffer.data();
}

// gk_sled_values(shape, v1, v2, ...): the JSON array of the values, as json_array() writes it,
// text whose letter in `shape` is 't' without its trailing spaces. One pass over the values
// where json_array(rtrim(..), ..) made a string per field.
void valuesResult(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* shape = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int shapeLength = sqlite3_value_bytes(argv[0]);
    std::size_t room = 2;
    for (int i = 1; i < argc; ++i)
        room += roomFor(argv[i]);
    char* const start = bufferOf(room);
    char* out = start;
    *out++ = '[';
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            *out++ = ',';
        out = appendValue(out, argv[i], shape && i - 1 < shapeLength && shape[i - 1] == 't');
        if (!out) {
            sqlite3_result_error(ctx, "JSON cannot hold BLOB values", -1);
            return;
        }
    }
    *out++ = ']';
    sqlite3_result_text(ctx, start, int(out - start), SQLITE_TRANSIENT);
}

// gk_sled_change(field, before, after): {"field":[before,after]}, as
// json_object(field, json_array(before, after)) writes it, in one pass.
void changeResult(sqlite3_context* ctx, sqlite3_value** argv)
{
    const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int nameLength = sqlite3_value_bytes(argv[0]);
    char* const start = bufferOf(8 + 6 * std::size_t(std::max(0, nameLength)) + roomFor(argv[1]) + roomFor(argv[2]));
    char* out = start;
    *out++ = '{';
    out = appendJsonString(out, name ? name : "", name ? nameLength : 0);
    *out++ = ':';
    *out++ = '[';
    out = appendValue(out, argv[1], false);
    if (out) {
        *out++ = ',';
        out = appendValue(out, argv[2], false);
    }
    if (!out) {
        sqlite3_result_error(ctx, "JSON cannot hold BLOB values", -1);
        return;
    }
    *out++ = ']';
    *out++ = '}';
    sqlite3_result_text(ctx, start, int(out - start), SQLITE_TRANSIENT);
}

} // namespace

void registerEntryFunctions(sqlite3* db, int flags)
{
    sqlite3_create_function(db, "gk_sled_time", 0, flags, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value**) { timeResult(ctx); }, nullptr, nullptr);
    sqlite3_create_function(db, "gk_sled_values", -1, flags, nullptr, &valuesResult, nullptr, nullptr);
    sqlite3_create_function(db, "gk_sled_change", 3, flags, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value** argv) { changeResult(ctx, argv); }, nullptr,
                            nullptr);
}

} // namespace gk::engine::audit
