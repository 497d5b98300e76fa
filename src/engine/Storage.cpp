#include "engine/Connection.h"

#include "engine/Error.h"
#include "engine/server/PgDriver.h"
#include "engine/sqlite/SqliteDriver.h"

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

std::unique_ptr<ConnectionDriver> makeDriver(Connection& owner, const Storage& storage)
{
    if (storage.isServer())
        return std::make_unique<server::PgDriver>(owner, storage.server);
    return std::make_unique<SqliteDriver>(owner);
}

} // namespace gk::engine
