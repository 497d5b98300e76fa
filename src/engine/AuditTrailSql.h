#pragma once

#include "engine/Field.h"

#include <QString>
#include <functional>

namespace gk::engine {
class Connection;
}

// The pieces of SQL an entry of the audit trail is built of, shared by its row triggers and by
// the bulk writers that record what the triggers would (AuditTrail.h).
namespace gk::engine::audit::sql {

// The columns an entry fills, in the order the writers give them.
extern const char* const EntryColumns;

// Runs `write`, which adds entries to the trail through the connection's own SQL: the trail's
// authorizer lets them in while it runs.
void writingEntries(Connection& c, const std::function<void()>& write);

// The value a field has in the trail, over the row named `row`: text without its padding, a
// password hash as "*".
QString valueOf(const QString& table, const FieldDef& f, const QString& row);
// The same of a value given as an SQL expression (a bound parameter).
QString trailValue(const QString& table, const FieldDef& f, const QString& value);
// [value, ...]: the row's values in the order of its fields (an added or removed row).
QString rowValues(const QString& table, const TableDef& def, const QString& row);
// The document an entry names: the row's sif_nal where the table has one.
QString documentOf(const TableDef& def, const QString& row);
// The operation of a row's first entry: added, or added already marked deleted.
QString addedOp(const QString& row);

// The alias the trail of `alias` is attached under in this connection, empty while it is not.
QString attachedTrail(Connection& c, const QString& alias);

// Whether the table's changes through this connection reach the trail by the connection's own
// row triggers: a watched table, writable, on folders (a server's triggers are its own).
bool hasRowTriggers(Connection& c, const QString& alias, const QString& table);

// Runs `work`, a change the trail records by itself, with the table's row triggers taken away
// on this connection, and makes them anew after: not even a quiet trigger program runs per
// row. Only inside a transaction; under a savepoint of its own, so that should `work` fail,
// its rows and the drop are taken back together.
void withoutRowTriggers(Connection& c, const QString& alias, const QString& table, const std::function<void()>& work);

} // namespace gk::engine::audit::sql
