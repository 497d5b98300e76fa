#pragma once

#include "schema/Files.h"

namespace gk::engine {
class Workspace;
}

namespace gk::schema {

// Brings the name tags of a database's tables stored by an older version (in byte order) to
// Slovenian alphabetical order: each table's key columns are added and filled and its tags
// rebuilt in one transaction. A table another window or workstation has open is left for the
// next start; one already in order costs a look at the catalogue. Returns the tables changed.
int bringNameOrders(engine::Workspace& ws, Database db);

} // namespace gk::schema
