#include "TestServer.h"

#include "engine/StorageEnvironment.h"
#include "engine/server/PgDriver.h"
#include "engine/server/PgSession.h"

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
    return QStringLiteral("t%1_%2_%3_%4.db")
        .arg(::getpid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(stem);
}

void dropServerSchemas(const engine::ServerAddress& address, const QStringList& paths)
{
    engine::server::PgSession session(address);
    for (const QString& path : paths)
        session.exec("DROP SCHEMA IF EXISTS \"" + engine::server::PgDriver::schemaForPath(path).toStdString() +
                     "\" CASCADE");
}

} // namespace gk::test
