/*
 * Compares the stored name tags of a database with the table definitions and rebuilds those that
 * differ. Each table has its own atomic step, so a locked one is skipped without undoing the
 * tables finished before it.
 */
#include "schema/NameOrder.h"

#include "engine/Error.h"
#include "engine/TableTools.h"
#include "engine/Workspace.h"
#include "schema/Tables.h"

namespace gk::schema {

namespace {

// A missing tag, or a different count of fields or by-name fields, counts as another order. With
// equal counts, looking up each wanted name in the stored tag is enough.
bool sameOrder(const engine::TagDef* stored, const engine::TagDef& wanted)
{
    if (!stored || stored->fields.size() != wanted.fields.size() || stored->byName.size() != wanted.byName.size())
        return false;
    for (const QString& f : wanted.byName)
        if (!stored->isByName(f))
            return false;
    return true;
}

} // namespace

int bringNameOrders(engine::Workspace& ws, Database db)
{
    engine::Connection& c = ws.connection();
    const QString alias = databaseName(db);
    if (c.isReadOnly(alias))
        return 0;
    int changed = 0;
    for (const engine::TableDef& wanted : tablesOf(db)) {
        if (wanted.byNameFields().isEmpty() || !c.tableExists(alias, wanted.name))
            continue;
        const engine::TableDef stored = c.tableDef(alias, wanted.name);
        QList<engine::TagDef> redo;
        for (const engine::TagDef& t : wanted.tags)
            if (!t.byName.isEmpty() && !sameOrder(stored.tag(t.name), t))
                redo << t;
        if (redo.isEmpty())
            continue;
        try {
            ws.atomically([&] {
                for (const engine::TagDef& t : redo) {
                    // A tag the table lacks is in redo too, with nothing to drop.
                    if (stored.tag(t.name))
                        engine::tabletools::dropTag(ws, alias, wanted.name, t.name);
                    engine::tabletools::addTag(ws, alias, wanted.name, t);
                }
                return true;
            });
            // Not reached after a lock error, and counts tables, not tags: two tags redone in one
            // table add 1.
            ++changed;
        } catch (const engine::LockError&) {
            // In use elsewhere: it stays in byte order until a start finds it free.
        }
    }
    return changed;
}

} // namespace gk::schema
