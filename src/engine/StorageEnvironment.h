#pragma once

#include "engine/Driver.h"

#include <optional>

namespace gk::engine {

// The storage a test run or a benchmark is pointed at from outside: GK_TEST_SERVER_HOST,
// _PORT (5432 when unset), _DATABASE and _USER name a server, the password comes from
// PGPASSWORD as libpq's own tools take it, never from a command line that every user of the
// machine can read. With none of them set, the folders.
//
// A server named only in part, or a port that is no port, throws EngineError: a run meant for
// the server must not go on quietly with something else.
std::optional<ServerAddress> serverFromEnvironment();
Storage storageFromEnvironment();

// GK_TEST_SERVER_REQUIRED=1: the run must reach a server, so a test of the server fails
// instead of skipping when none is named or none answers.
bool serverRequiredByEnvironment();

// Drops from the server every database a test or bench kept under `folder` (the server keeps a
// path's beginning in the name of its schema, also when it shortens a long one), so that runs
// against a server of one's own leave nothing behind.
void dropServerDatabasesUnder(const ServerAddress& address, const QString& folder);

} // namespace gk::engine
