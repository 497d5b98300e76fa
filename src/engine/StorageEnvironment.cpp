/*
 * Turns environment variables into a storage choice and clears out the schemas such a run leaves
 * on a server. The address variables are read together and judged as a set: all blank means
 * folders, a partial set throws. The cleanup opens a session of its own and picks schemas by the
 * start of their name alone.
 */
#include "engine/StorageEnvironment.h"

#include "engine/Error.h"
#include "engine/server/PgDriver.h"
#include "engine/server/PgSession.h"

#include <libpq-fe.h>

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
    // A port on its own also counts as naming a server, so it ends in the error below, not in the
    // folders.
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
    // Not trimmed like the others, since a space can belong to a password; an empty one is not
    // reported as missing.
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

void dropServerDatabasesUnder(const ServerAddress& address, const QString& folder)
{
    // The schema of `folder/x` begins with the folder's part; 46 characters survive shortening.
    const std::string prefix = server::PgDriver::schemaForPath(folder + u'/').left(46).toStdString();
    server::PgSession session(address);
    const char* const values[] = {prefix.c_str()};
    // Compared with left() rather than LIKE, so that an underscore or percent sign in the prefix
    // stands for itself.
    const server::Result names = session.execParams(
        "SELECT nspname FROM pg_namespace WHERE left(nspname::text, length($1::text)) = $1::text", 1, values);
    for (int row = 0; row < PQntuples(names.get()); ++row)
        session.exec("DROP SCHEMA \"" + std::string(PQgetvalue(names.get(), row, 0)) + "\" CASCADE");
}

} // namespace gk::engine
