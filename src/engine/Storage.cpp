#include "engine/Connection.h"

#include "engine/Error.h"
#include "engine/server/PgDriver.h"
#include "engine/sqlite/SqliteDriver.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>

namespace gk::engine {

namespace {

struct CurrentStorage {
    std::mutex mutex;
    Storage storage;
};

CurrentStorage& currentStorage()
{
    static CurrentStorage c;
    return c;
}

} // namespace

const Storage& Storage::current()
{
    auto& c = currentStorage();
    std::lock_guard lock(c.mutex);
    return c.storage;
}

void Storage::setCurrent(const Storage& storage)
{
    auto& c = currentStorage();
    std::lock_guard lock(c.mutex);
    c.storage = storage;
}

namespace {

// The session this thread asks a server which databases it holds: the start-up asks about
// each of its databases, and each new session is a login of its own on the server. `fresh`
// lets go of a session the server lost.
Connection& checkingConnection(const Storage& storage, bool fresh)
{
    thread_local std::unique_ptr<Connection> kept;
    thread_local ServerAddress keptFor;
    if (fresh || !kept || !(keptFor == storage.server)) {
        kept.reset();
        kept = std::make_unique<Connection>(storage);
        keptFor = storage.server;
    }
    return *kept;
}

} // namespace

bool databaseExists(const QString& path, const Storage& storage)
{
    if (!storage.isServer()) {
        Connection c(storage);
        return c.driver().databaseExists(path);
    }
    try {
        return checkingConnection(storage, false).driver().databaseExists(path);
    } catch (const SqlError& e) {
        if (e.code() != SQLITE_IOERR)
            throw;
    }
    return checkingConnection(storage, true).driver().databaseExists(path);
}

void removeDatabase(const QString& path, const Storage& storage)
{
    Connection c(storage);
    c.driver().removeDatabase(path);
}

std::unique_ptr<ConnectionDriver> makeDriver(Connection& owner, const Storage& storage)
{
    if (storage.isServer())
        return std::make_unique<server::PgDriver>(owner, storage.server);
    return std::make_unique<SqliteDriver>(owner);
}

} // namespace gk::engine
