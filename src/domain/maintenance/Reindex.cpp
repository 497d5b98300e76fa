#include "domain/maintenance/Reindex.h"

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/TableLock.h"
#include "engine/TableTools.h"
#include "engine/Workspace.h"

#include <memory>

namespace gk::domain {

const QList<ReindexedTable>& reindexedTables()
{
    static const QList<ReindexedTable> tables{
        {QStringLiteral("SIFRANTI"), QStringLiteral("PART")}, {QStringLiteral("SIFRANTI"), QStringLiteral("UPOR")},
        {QStringLiteral("GK"), QStringLiteral("PROMGK")},     {QStringLiteral("GK"), QStringLiteral("PROMSA")},
        {QStringLiteral("GK"), QStringLiteral("SIKOPL")},     {QStringLiteral("SIFRANTI"), QStringLiteral("KOPL")},
        {QStringLiteral("SIFRANTI"), QStringLiteral("STM")}};
    return tables;
}

bool packAndReindex(engine::Workspace& ws, const ReindexedTable& t)
{
    engine::Connection& c = ws.connection();
    // A window of this program that has the table open would see its rows renumbered under it.
    if (!engine::TableLock::holdersInProcess(c.pathOf(t.alias), t.table).isEmpty())
        return false;
    std::unique_ptr<engine::Cursor> exclusive;
    try {
        exclusive = std::make_unique<engine::Cursor>(ws, t.alias, t.table, engine::Use::Exclusive);
    } catch (const engine::LockError&) {
        return false;
    }
    // Packing copies the rows into a new table and builds every index and name key there from
    // the rows, so it is the rebuild of the indexes too: a second pass would only repeat it.
    engine::tabletools::pack(ws, t.alias, t.table);
    return true;
}

} // namespace gk::domain
