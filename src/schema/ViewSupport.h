#pragma once

#include "engine/Connection.h"

// Shared by the view definition files only.
namespace gk::schema::detail {

// Creates the connection's TEMP parameter table when it has none yet.
void ensureParameterTable(engine::Connection& c);

} // namespace gk::schema::detail
