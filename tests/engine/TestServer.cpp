/*
 * Connects the tests to a PostgreSQL server: reads its address from the environment, makes up
 * unique paths, watches for a writer and drops schemas. A path leads to its schema name through
 * PgDriver::schemaForPath(), and that name to the key of the writer lock.
 */
#include "TestServer.h"

#include "engine/StorageEnvironment.h"
#include "engine/server/PgDriver.h"
#include "engine/server/PgSession.h"

#include <libpq-fe.h>

#include <QAtomicInt>
#include <QDateTime>

#include <unistd.h>

namespace gk::test {

std::optional<engine::ServerAddress> testServerAddress()
{
    return engine::serverFromEnvironment();
}

bool testServerRequired()
{
    return engine::serverRequiredByEnvironment();
}

bool onServer()
{
    return qEnvironmentVariable("GK_TEST_STORAGE") == QLatin1String("server");
}

QString uniqueServerPath(const QString& stem)
{
    static QAtomicInt counter;
    // The process id keeps parallel runs apart, the counter calls within one process, and the
    // clock, which repeats after about 28 hours, a reused process id. The stem goes in last, so a
    // "%1" inside it is left alone.
    return QStringLiteral("t%1_%2_%3_%4.db")
        .arg(::getpid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(stem);
}

std::function<bool()> writingOnServer(const QString& path)
{
    const std::int64_t key = engine::server::PgDriver::writerKey(engine::server::PgDriver::schemaForPath(path));
    // std::function needs a copyable callable, so the session sits behind a shared pointer and all
    // copies use the same one.
    auto session = std::make_shared<std::unique_ptr<engine::server::PgSession>>();
    return [session, key] {
        // A server address must be set by the time of the first call, since it is dereferenced
        // unchecked.
        if (!*session)
            *session = std::make_unique<engine::server::PgSession>(*testServerAddress());
        // An advisory lock on a bigint shows its high half as classid and its low half as objid.
        const engine::server::Result r = (*session)->exec(
            "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND objsubid = 1 "
            "AND ((classid::bigint << 32) | objid::bigint) = " + std::to_string(key));
        return std::string(PQgetvalue(r.get(), 0, 0)) != "0";
    };
}

void dropServerSchemas(const engine::ServerAddress& address, const QStringList& paths)
{
    engine::server::PgSession session(address);
    // IF EXISTS lets paths that never got a schema pass, and CASCADE takes the tables along.
    for (const QString& path : paths)
        session.exec("DROP SCHEMA IF EXISTS \"" + engine::server::PgDriver::schemaForPath(path).toStdString() +
                     "\" CASCADE");
}

} // namespace gk::test
