/*
 * Takes one TableLock per listed table in list order; if one throws, the locks already taken are
 * destroyed again.
 */
#include "engine/TablesInUse.h"

#include "engine/Connection.h"

namespace gk::engine {

TablesInUse::TablesInUse(Connection& c, const QList<QPair<QString, QString>>& tables, Use use, const QString& holder)
{
    for (const auto& [alias, table] : tables)
        m_locks.push_back(std::make_unique<TableLock>(c.storage(), c.pathOf(alias), table, use, holder));
}

} // namespace gk::engine
