#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gk::engine::server {

// The statements prepared on one session, by their text. A form's step asks its questions
// anew (a cursor's filter changes, its statements go), and on the server each prepare is a
// round trip of its own: the same text finds its statement prepared. The names it hands back
// are the ones to let go on the server.
class PreparedCache {
public:
    static constexpr std::size_t Capacity = 128;

    // The name `sql` is prepared under, now used by one more statement; empty when it is not.
    std::string take(const std::string& sql);
    // A statement prepared `sql` as `name` and uses it; once let go it is kept for others.
    void add(const std::string& sql, const std::string& name);
    // A statement no longer uses `name`: the names no statement uses and none will be given.
    std::vector<std::string> release(const std::string& sql, const std::string& name);
    // The structure of the database changed: a result's columns may have changed with it, so
    // nothing prepared so far is given out again. Returns the names unused now; the others go
    // when their statements let them go.
    std::vector<std::string> clear();
    std::size_t size() const { return m_entries.size(); }

    // A text whose result takes its columns from the table (SELECT *, t.*) would change its
    // columns with another station's change of the table, which a prepared statement refuses:
    // such a text is prepared for its statement alone.
    static bool keepable(const std::string& sql);

private:
    struct Entry {
        std::string name;
        int users = 0;
        std::uint64_t used = 0;
    };
    std::vector<std::string> evicted();

    std::unordered_map<std::string, Entry> m_entries;
    std::uint64_t m_clock = 0;
};

} // namespace gk::engine::server
