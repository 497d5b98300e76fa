#include "engine/StorageEnvironment.h"

#include "engine/Error.h"

#include <QStringList>
#include <QtGlobal>

namespace gk::engine {

namespace {

const char* const Host = "GK_TEST_SERVER_HOST";
const char* const Port = "GK_TEST_SERVER_PORT";
const char* const Database = "GK_TEST_SERVER_DATABASE";
const char* const User = "GK_TEST_SERVER_USER";

QString variable(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

} // namespace

std::optional<ServerAddress> serverFromEnvironment()
{
    ServerAddress a;
    a.host = variable(Host);
    a.database = variable(Database);
    a.user = variable(User);
    const QString port = variable(Port);
    if (a.host.isEmpty() && a.database.isEmpty() && a.user.isEmpty() && port.isEmpty())
        return std::nullopt;
    QStringList missing;
    for (const auto& [name, value] : {std::pair{Host, a.host}, {Database, a.database}, {User, a.user}})
        if (value.isEmpty())
            missing << QString::fromLatin1(name);
    if (!missing.isEmpty())
        throw EngineError(QStringLiteral("Strežnik baz ni podan v celoti; manjka %1.").arg(missing.join(u", ")));
    if (!port.isEmpty()) {
        bool ok = false;
        a.port = port.toInt(&ok);
        if (!ok || a.port < 1 || a.port > 65535)
            throw EngineError(QStringLiteral("%1 ni številka vrat: %2").arg(QString::fromLatin1(Port), port));
    }
    a.password = qEnvironmentVariable("PGPASSWORD");
    return a;
}

Storage storageFromEnvironment()
{
    const std::optional<ServerAddress> server = serverFromEnvironment();
    return server ? Storage::onServer(*server) : Storage::folders();
}

bool serverRequiredByEnvironment()
{
    return variable("GK_TEST_SERVER_REQUIRED") == QLatin1String("1");
}

} // namespace gk::engine
