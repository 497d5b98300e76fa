#include "TestServer.h"

#include "engine/server/PgDriver.h"
#include "engine/server/PgSession.h"

#include <libpq-fe.h>

#include <QAtomicInt>
#include <QDateTime>

#include <unistd.h>

namespace gk::test {

std::optional<engine::ServerAddress> testServerAddress()
{
    const QString host = qEnvironmentVariable("GK_TEST_SERVER_HOST");
    if (host.isEmpty())
        return std::nullopt;
    engine::ServerAddress a;
    a.host = host;
    a.port = qEnvironmentVariableIntValue("GK_TEST_SERVER_PORT");
    if (a.port == 0)
        a.port = 5432;
    a.database = qEnvironmentVariable("GK_TEST_SERVER_DATABASE", QStringLiteral("gk_test"));
    a.user = qEnvironmentVariable("GK_TEST_SERVER_USER", QStringLiteral("gk"));
    a.password = qEnvironmentVariable("GK_TEST_SERVER_PASSWORD");
    return a;
}

bool testServerRequired()
{
    return qEnvironmentVariable("GK_TEST_SERVER_REQUIRED") == QLatin1String("1");
}

bool onServer()
{
    return qEnvironmentVariable("GK_TEST_STORAGE") == QLatin1String("server");
}

QString uniqueServerPath(const QString& stem)
{
    static QAtomicInt counter;
    return QStringLiteral("t%1_%2_%3_%4.db")
        .arg(::getpid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(stem);
}

std::function<bool()> writingOnServer(const QString& path)
{
    const std::int64_t key = engine::server::PgDriver::writerKey(engine::server::PgDriver::schemaForPath(path));
    auto session = std::make_shared<std::unique_ptr<engine::server::PgSession>>();
    return [session, key] {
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
    for (const QString& path : paths)
        session.exec("DROP SCHEMA IF EXISTS \"" + engine::server::PgDriver::schemaForPath(path).toStdString() +
                     "\" CASCADE");
}

} // namespace gk::test
