/*
 * Opens one libpq connection from an address, runs SQL on it and turns failed results into the
 * engine's exceptions. The constructor either leaves a working connection or throws, so the other
 * methods use the handle without testing it for null. Both ways of running SQL pass their result
 * through check, which returns on success and otherwise hands over to fail. There the connection
 * state and the SQLSTATE decide the exception type, its SQLite code and the text shown to the
 * user.
 */
#include "engine/server/PgSession.h"

#include "engine/Error.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>

namespace gk::engine::server {

namespace {

// The engine tells failures apart by SQLite's codes; the server's are mapped onto them.
int codeOf(const char* sqlstate)
{
    // A null SQLSTATE means no server error came with the result, as when libpq itself failed, so
    // it counts as a transport failure.
    if (!sqlstate)
        return SQLITE_IOERR;
    // Tested before the "23" prefix, which it also matches: in the other order a duplicate key
    // would come out as a plain constraint failure and fail would not raise DuplicateKeyError.
    if (std::strcmp(sqlstate, "23505") == 0)
        return SQLITE_CONSTRAINT_UNIQUE;
    if (std::strncmp(sqlstate, "23", 2) == 0)
        return SQLITE_CONSTRAINT;
    if (std::strcmp(sqlstate, "25006") == 0)
        return SQLITE_READONLY;
    // The prefix is three characters long on purpose: 57P01 (server shutting down) is a lost
    // server, while 57014 (a cancelled query) falls through to SQLITE_ERROR.
    if (std::strncmp(sqlstate, "08", 2) == 0 || std::strncmp(sqlstate, "57P", 3) == 0)
        return SQLITE_IOERR;
    return SQLITE_ERROR;
}

QString trimmedMessage(const char* text)
{
    return QString::fromUtf8(text ? text : "").trimmed();
}

} // namespace

void ResultDeleter::operator()(pg_result* r) const
{
    PQclear(r);
}

QString unreachableMessage(const ServerAddress& address, const QString& detail)
{
    return QStringLiteral("Strežnik baze %1 (%2:%3) ni dosegljiv: nič ni shranjeno. Preverite omrežno povezavo in "
                          "ali strežnik deluje.\n(%4)")
        .arg(address.database, address.host)
        .arg(address.port)
        .arg(detail);
}

PgSession::PgSession(const ServerAddress& address) : m_address(address)
{
    const QByteArray host = address.host.toUtf8(), port = QByteArray::number(address.port),
                     database = address.database.toUtf8(), user = address.user.toUtf8(),
                     password = address.password.toUtf8();
    // Keys and values are paired by position and end at the null key, so an entry must be added to
    // both arrays at the same place.
    const char* keys[] = {"host", "port", "dbname", "user", "password", "application_name",
                          "client_encoding", nullptr};
    const char* values[] = {host.constData(), port.constData(), database.constData(), user.constData(),
                            password.isEmpty() ? nullptr : password.constData(), "glavnaknjiga", "UTF8", nullptr};
    // expand_dbname = 0: a database name is only a name, never a connection string.
    m_conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The text belongs to the connection and must be copied before PQfinish frees it. The
        // destructor does not run when a constructor throws, so the connection is closed here.
        const QString detail = trimmedMessage(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw SqlError(unreachableMessage(address, detail), SQLITE_CANTOPEN);
    }
    // Notices (a ROLLBACK outside a transaction, IF NOT EXISTS that found it) are no news.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

PgSession::~PgSession()
{
    PQfinish(m_conn);
}

Result PgSession::exec(const std::string& sql)
{
    Result r(PQexec(m_conn, sql.c_str()));
    check(r.get(), sql);
    return r;
}

Result PgSession::execParams(const std::string& sql, int count, const char* const* values)
{
    Result r(PQexecParams(m_conn, sql.c_str(), count, nullptr, values, nullptr, nullptr, 0));
    check(r.get(), sql);
    return r;
}

void PgSession::check(const pg_result* r, const std::string& sql) const
{
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (r && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE ||
              status == PGRES_EMPTY_QUERY))
        return;
    fail(r, sql);
}

void PgSession::fail(const pg_result* r, const std::string& sql) const
{
    const QString text = sql.empty() ? QString() : QString::fromStdString(sql);
    // A broken connection is tested first, because then the result may be null or carry no
    // SQLSTATE.
    if (PQstatus(m_conn) == CONNECTION_BAD)
        throw SqlError(unreachableMessage(m_address, trimmedMessage(PQerrorMessage(m_conn))), SQLITE_IOERR, text);
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString message =
        trimmedMessage(r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    const QString detail = message.isEmpty() ? trimmedMessage(PQerrorMessage(m_conn)) : message;
    // A message the program's own triggers raise (the trail's guard) is ready to show.
    if (state && std::strcmp(state, "P0001") == 0)
        throw SqlError(detail, SQLITE_CONSTRAINT_TRIGGER, text);
    const int code = codeOf(state);
    if (code == SQLITE_CONSTRAINT_UNIQUE)
        throw DuplicateKeyError(QStringLiteral("Šifra že obstaja (%1).").arg(detail), code, text);
    if (code == SQLITE_IOERR)
        throw SqlError(unreachableMessage(m_address, detail), code, text);
    if (code == SQLITE_READONLY)
        throw SqlError(QStringLiteral("Podatki so samo za branje: shraniti ni mogoče ničesar.\n(%1)").arg(detail),
                       code, text);
    throw SqlError(QStringLiteral("Napaka baze: %1").arg(detail), code, text);
}

} // namespace gk::engine::server
