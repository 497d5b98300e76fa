#pragma once

#include <QString>

namespace gk::engine {

class Connection;

// The audit trail on a database server (see AuditTrail.h for its meaning). The triggers are
// the server's own, kept with the tables, so that every session that writes them records;
// who writes and whether the trail records are values of the session that the program hands
// to the server before each write (ConnectionDriver::setSessionValues).
namespace audit::server {

// Makes the connection's session tell the triggers who writes, and whether they record.
void prepareSession(Connection& c);
void ensureTrailTable(Connection& c, const QString& trailAlias, const QString& alias);
// Makes the triggers of a watched table when they are missing or were made for another
// structure of it.
void makeTriggers(Connection& c, const QString& alias, const QString& table, const QString& trailAlias);
// The current local time as the trail keeps it ("YYYY-MM-DD HH:MM:SS").
QString localTimeSql();

} // namespace audit::server
} // namespace gk::engine
