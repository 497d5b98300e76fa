#pragma once

#include "engine/Cursor.h"

#include <QString>
#include <initializer_list>
#include <utility>

namespace gk::domain {

using NamedValues = std::initializer_list<std::pair<const char*, engine::Value>>;

// Appends a row that starts as a new row of its table (blanks and the table's defaults) with
// the named fields set; an unknown field name is refused.
void appendRecord(engine::Cursor& cursor, NamedValues values);

} // namespace gk::domain
