#pragma once

#include "engine/Driver.h"
#include "engine/TableLock.h"

#include <QString>

namespace gk::engine::server {

// Shared or exclusive use of a table of a server's schema, for this process. Across
// processes it is a session-level advisory lock of the server (shared or exclusive), held
// by one lock session per process and server: a process that dies takes its locks along
// with its session. Inside the process the server's locks would be re-entrant, so the
// uses held here decide between the process's own holders, as two processes would conflict.
class ServerTableLock {
public:
    enum class Outcome { Had, HeldInProcess, HeldElsewhere };
    // Takes the use, or tells who is in the way.
    static Outcome acquire(const ServerAddress& server, const QString& schema, const QString& table, Use use);
    static void release(const ServerAddress& server, const QString& schema, const QString& table, Use use);
    // The two keys of a table's advisory lock.
    static std::pair<int, int> keyOf(const QString& schema, const QString& table);
};

} // namespace gk::engine::server
