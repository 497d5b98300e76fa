#pragma once

struct sqlite3;

namespace gk::domain {

// The name of an SQLite file system for a file written from start to end, as a copy's target
// is: SQLite's own, except that the writes of one page after the next are gathered into large
// ones before they reach the system, as a plain file copy writes. Whatever is read, truncated,
// sized or synced first has what was gathered written out. Registered on first use.
const char* gatheringVfs();

// Writes out what `db`'s main file has gathered and syncs it to the disk: a connection whose
// file is written without syncs reports a failed write here, not at its close, which would
// drop it. Returns SQLite's result code.
int writeOutAndSync(sqlite3* db);

} // namespace gk::domain
