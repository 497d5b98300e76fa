#pragma once

struct sqlite3;

namespace gk::engine::audit {

// The functions the trail's triggers build an entry with, on one SQLite connection:
// gk_sled_time() the local time of the entry, gk_sled_values(shape, v1, ...) a row's values,
// gk_sled_change(field, before, after) the change of one field.
void registerEntryFunctions(sqlite3* db, int flags);

} // namespace gk::engine::audit
