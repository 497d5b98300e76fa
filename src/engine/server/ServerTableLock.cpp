/*
 * Takes and releases table locks in two layers: a table of uses held in this process, and advisory
 * locks on one server session per address and user. acquire() asks the process's table first and
 * goes to the server only for the first use of a table; release() goes there only after the last.
 * One mutex guards both layers and stays locked during the round trip, so calls from several
 * threads run one after another.
 */
#include "engine/server/ServerTableLock.h"

#include "engine/Error.h"
#include "engine/server/PgSession.h"

#include <libpq-fe.h>

#include <QHash>

#include <map>
#include <memory>
#include <mutex>

namespace gk::engine::server {

namespace {

// FNV-1a. The lock keys must come out the same in every process, which Qt's own seeded hash does
// not promise.
std::int32_t fnv32(const QByteArray& bytes)
{
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

// The two never hold together: acquire() refuses an exclusive use beside any other, and a shared
// one beside an exclusive.
struct Held {
    int shared = 0;
    bool exclusive = false;
};

struct LockSessions {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<PgSession>> byServer; // one per server and database
    QHash<QString, Held> held;                               // server|schema|TABLE -> uses held here
};

LockSessions& sessions()
{
    static LockSessions s;
    return s;
}

QString serverKey(const ServerAddress& a)
{
    return a.host + u'|' + QString::number(a.port) + u'|' + a.database + u'|' + a.user;
}

PgSession& sessionFor(LockSessions& s, const ServerAddress& address)
{
    std::unique_ptr<PgSession>& session = s.byServer[serverKey(address)];
    if (!session || PQstatus(session->handle()) != CONNECTION_OK)
        session = std::make_unique<PgSession>(address);
    return *session;
}

std::string lockCall(const char* function, const std::pair<int, int>& key)
{
    return std::string("SELECT ") + function + "(" + std::to_string(key.first) + ", " + std::to_string(key.second) +
           ")";
}

} // namespace

// The table's name is raised to upper case, so that spellings differing only in case meet at one
// lock; the schema is taken as written.
std::pair<int, int> ServerTableLock::keyOf(const QString& schema, const QString& table)
{
    return {fnv32("gk-table|" + schema.toUtf8()), fnv32(table.toUpper().toUtf8())};
}

ServerTableLock::Outcome ServerTableLock::acquire(const ServerAddress& server, const QString& schema,
                                                  const QString& table, Use use)
{
    LockSessions& s = sessions();
    std::lock_guard lock(s.mutex);
    const QString key = serverKey(server) + u'|' + schema + u'|' + table.toUpper();
    // This makes an empty entry when there is none, so the ways out that take no lock remove it
    // again.
    Held& held = s.held[key];
    const bool heldHere = held.exclusive || held.shared > 0;
    if (held.exclusive || (use == Use::Exclusive && heldHere)) {
        if (!heldHere)
            s.held.remove(key);
        return Outcome::HeldInProcess;
    }
    // Two shared uses take one server lock and count 2; the second never asks the server.
    if (!heldHere) {
        bool had = false;
        try {
            PgSession& session = sessionFor(s, server);
            const Result r = session.exec(lockCall(use == Use::Exclusive ? "pg_try_advisory_lock"
                                                                          : "pg_try_advisory_lock_shared",
                                                   keyOf(schema, table)));
            had = PQgetvalue(r.get(), 0, 0)[0] == 't';
        } catch (...) {
            s.held.remove(key);
            throw;
        }
        if (!had) {
            s.held.remove(key);
            return Outcome::HeldElsewhere;
        }
    }
    if (use == Use::Exclusive)
        held.exclusive = true;
    else
        ++held.shared;
    return Outcome::Had;
}

void ServerTableLock::release(const ServerAddress& server, const QString& schema, const QString& table, Use use)
{
    LockSessions& s = sessions();
    std::lock_guard lock(s.mutex);
    const QString key = serverKey(server) + u'|' + schema + u'|' + table.toUpper();
    auto it = s.held.find(key);
    // A use that was never taken, or is already gone, is passed over.
    if (it == s.held.end())
        return;
    if (use == Use::Exclusive)
        it->exclusive = false;
    else
        --it->shared;
    if (it->exclusive || it->shared > 0)
        return;
    s.held.erase(it);
    auto session = s.byServer.find(serverKey(server));
    if (session == s.byServer.end() || PQstatus(session->second->handle()) != CONNECTION_OK)
        return; // the lost session took its locks along
    // The unlock must name the kind that was locked. As the kinds never mix, the last use is of
    // the same kind as the first. PQexec throws nothing, so a failure here does not reach the
    // caller.
    const Result r(PQexec(session->second->handle(),
                          lockCall(use == Use::Exclusive ? "pg_advisory_unlock" : "pg_advisory_unlock_shared",
                                   keyOf(schema, table))
                              .c_str()));
    (void)r;
}

} // namespace gk::engine::server
