#pragma once

#include <QStringList>

namespace gk::engine {

class Connection;

// A larger page cache for some databases of a connection while one bulk write runs, put back
// after. A write that dirties more pages than SQLite's default cache of 2 MB holds spills them
// midway, each spill syncing the journal first; up to `kib` of each database stays in memory
// until the commit instead. Nothing on a server, which keeps its own buffers.
class LargerPageCache {
public:
    static constexpr int DefaultKiB = 128 * 1024;

    LargerPageCache(Connection& c, const QStringList& aliases, int kib = DefaultKiB);
    ~LargerPageCache();
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    void set(int size);

    Connection& m_connection;
    QStringList m_aliases;
    int m_default = 0;
};

} // namespace gk::engine
