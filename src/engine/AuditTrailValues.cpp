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

// gk_sled_values(shape, v1, v2, ...): the JSON array of the values, as json_array() writes it,
// text whose letter in `shape` is 't' without its trailing spaces. One pass over the values
// where json_array(rtrim(..), ..) made a string per field.
void valuesResult(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* shape = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int shapeLength = sqlite3_value_bytes(argv[0]);
    // The longest a value can grow: six bytes a character escaped, or a number.
    std::size_t room = 2;
    for (int i = 1; i < argc; ++i)
        room += 32 + 6 * std::size_t(std::max(0, sqlite3_value_bytes(argv[i])));
    thread_local std::vector<char> buffer;
    if (buffer.size() < room)
        buffer.resize(room);
    char* out = buffer.data();
    *out++ = '[';
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            *out++ = ',';
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            out = std::copy_n("null", 4, out);
            break;
        case SQLITE_INTEGER:
            out = std::to_chars(out, out + 32, sqlite3_value_int64(v)).ptr;
            break;
        case SQLITE_FLOAT:
            sqlite3_snprintf(32, out, "%!0.15g", sqlite3_value_double(v));
            out += std::strlen(out);
            break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            int n = sqlite3_value_bytes(v);
            if (shape && i - 1 < shapeLength && shape[i - 1] == 't')
                while (n > 0 && p[n - 1] == ' ')
                    --n;
            out = appendJsonString(out, p, n);
            break;
        }
        default:
            sqlite3_result_error(ctx, "JSON cannot hold BLOB values", -1);
            return;
        }
    }
    *out++ = ']';
    sqlite3_result_text(ctx, buffer.data(), int(out - buffer.data()), SQLITE_TRANSIENT);
}

} // namespace

void registerEntryFunctions(sqlite3* db, int flags)
{
    sqlite3_create_function(db, "gk_sled_time", 0, flags, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value**) { timeResult(ctx); }, nullptr, nullptr);
    sqlite3_create_function(db, "gk_sled_values", -1, flags, nullptr, &valuesResult, nullptr, nullptr);
}

} // namespace gk::engine::audit
