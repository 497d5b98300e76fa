#pragma once

#include "engine/Connection.h"

// Shared by the view definition files only.
namespace gk::schema::detail {

// Creates the connection's TEMP parameter table when it has none yet.
void ensureParameterTable(engine::Connection& c);
// Drops a TEMP view of that name, if any, and creates it from `select`.
void replaceTempView(engine::Connection& c, const QString& name, const QString& select);

} // namespace gk::schema::detail
