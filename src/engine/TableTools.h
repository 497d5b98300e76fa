#pragma once

#include "engine/Field.h"

#include <QString>
#include <functional>

namespace gk::engine {

class Workspace;

// Structure and maintenance of whole tables. The caller holds the table exclusively (a
// Cursor opened with Use::Exclusive, or nothing else open) while these run; each is one
// transaction, so a failure leaves the table as it was.
namespace tabletools {

void addField(Workspace& ws, const QString& alias, const QString& table, const FieldDef& field);
// Widens or narrows a text field; values are padded or cut to the new width.
void changeWidth(Workspace& ws, const QString& alias, const QString& table, const QString& field, int width);
// Removes rows marked deleted for good and renumbers the rest in stored order.
void pack(Workspace& ws, const QString& alias, const QString& table);
// Builds the table's indexes anew from its rows.
void reindex(Workspace& ws, const QString& alias, const QString& table);
// Removes every row, keeping the structure.
void zap(Workspace& ws, const QString& alias, const QString& table);
// Replaces every row by those `fill` appends to the table it is given: on folders a new table
// of the same layout that then takes the old one's place with its tags, name keys and trail
// triggers (much less to journal than emptying and refilling the old one); on a server the
// table itself, emptied first.
void refill(Workspace& ws, const QString& alias, const QString& table,
            const std::function<void(const QString& into)>& fill);
void addTag(Workspace& ws, const QString& alias, const QString& table, const TagDef& tag);
void dropTag(Workspace& ws, const QString& alias, const QString& table, const QString& tag);

} // namespace tabletools
} // namespace gk::engine
