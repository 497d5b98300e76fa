#pragma once

#include "engine/Field.h"

#include <QString>

namespace gk::engine {

class Connection;
class Workspace;

// The sort-key columns of name fields (TagDef::byName). The files are shared with programs
// that know nothing of the keys, so nothing in the file needs our code to be written: the
// key is a plain TEXT column compared byte for byte, the tag's index is an ordinary index
// on it, and a row written elsewhere is only left with a NULL key, which the engine fills in
// when it next orders by that name:
// - an insert that does not name the column leaves it NULL;
// - an update of the name that leaves the key as it was sets it to NULL, by a trigger in
//   plain SQL (our own writes change the key with the name, so it leaves them alone).
// NULL keys sit at the head of the index, so finding them is one seek.
namespace namekeys {

// CREATE INDEX for a tag, on its fields or, for name fields, their key columns.
QString indexSql(Connection& c, const QString& alias, const QString& table, const TagDef& tag, const TableDef& def);
// The column definition of a field's key, for CREATE TABLE and ADD COLUMN.
QString columnSql(const QString& field);
// The trigger that forgets a key whose name another program changed.
QString triggerSql(Connection& c, const QString& alias, const QString& table, const QString& field);
// Adds the key column (when missing) and the trigger of a field; the keys start NULL.
void addKeyColumn(Connection& c, const QString& alias, const QString& table, const QString& field);
bool hasKeyColumn(Connection& c, const QString& alias, const QString& table, const QString& field);

// Computes the keys that are NULL (or every key, `all`), in the caller's write transaction.
void fill(Connection& c, const QString& alias, const QString& table, const QString& field, bool all = false);
// Fills the missing keys of every name field of the table, in a transaction of its own, when
// there are any and the file may be written (a read-only file is ordered as it stands, and
// so is one whose lock the user gave up waiting for).
void repair(Workspace& ws, const QString& alias, const TableDef& def);

} // namespace namekeys
} // namespace gk::engine
