/*
 * Raises the page cache when constructed and resets it when destroyed, even if the write between
 * them throws; the connection must outlive the object.
 */
#include "engine/PageCache.h"

#include "engine/Connection.h"
#include "engine/Error.h"

namespace gk::engine {

// SQLite reads a negative cache_size as KiB and a positive one as pages, hence the minus: the
// default 128 MB is passed as -131072.
LargerPageCache::LargerPageCache(Connection& c, const QStringList& aliases, int kib)
    : m_connection(c), m_aliases(aliases)
{
    if (!c.onServer())
        set(-kib);
}

LargerPageCache::~LargerPageCache()
{
    if (m_connection.onServer())
        return;
    // An exception leaving a destructor would end the program.
    try {
        set(m_default);
    } catch (const EngineError&) {
        // only memory: the cache stays larger until the connection closes
    }
}

void LargerPageCache::set(int size)
{
    for (const QString& alias : m_aliases) {
        const QString schema = m_connection.schemaOf(alias);
        if (m_default == 0) {
            Statement st = m_connection.prepare(QStringLiteral("PRAGMA %1.cache_size").arg(schema));
            st.step();
            m_default = int(st.columnInt(0));
        }
        m_connection.exec(QStringLiteral("PRAGMA %1.cache_size = %2").arg(schema).arg(size));
    }
}

} // namespace gk::engine
