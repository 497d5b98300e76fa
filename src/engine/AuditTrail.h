#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace gk::engine {

class Connection;
class Value;

// The audit trail: every stored change to the books and the code lists, kept where no form
// or tool of the program can change it.
//
// When a connection attaches one of the watched databases (GK, KPI, SIFRANTI) for writing, it
// also attaches the trail file beside it (TrailFileName in the same folder, made when missing)
// and makes TEMP triggers on the watched tables. A TEMP trigger may write into another attached
// file, and it runs inside the statement that fires it, so an entry is committed or rolled back
// with its change, whatever wrote it: a cursor, a tool's SQL, a savepoint rolled back.
// The trail table of a database is named after its alias (revizija_gk ...), so the triggers
// find it unqualified, as SQLite asks of a trigger's INSERT. On a server the trail is a schema
// beside each database's and the triggers are the server's own (AuditTrailServer.h), with the
// same entries.
namespace audit {

inline constexpr const char* TrailFileName = "REVIZIJA.db";
inline constexpr const char* TrailAlias = "REVIZIJA";

// What a refused change to the trail says, whoever refuses it.
inline constexpr const char* RefusalText = "Revizijske sledi ni mogoče spreminjati.";

// The operations, as stored in the column `op`.
inline constexpr const char* Added = "D";      // a new row; polja holds [value, ...] in field order
inline constexpr const char* Changed = "S";    // polja holds {"field": [before, after]} per changed field
inline constexpr const char* MarkedDeleted = "B"; // polja holds the row's values, as for D
inline constexpr const char* PackedAway = "P"; // removed for good (packing, a DELETE); polja as for B
inline constexpr const char* Summary = "Z";    // one entry for a whole operation; polja is its text

// Who writes: the logged-in user's code and this workstation, for every connection of the
// process from the moment it is set. The workstation defaults to the machine's host name.
void setActor(const QString& userCode, const QString& workstation = {});
QString actorUser();
QString actorWorkstation();

// The watched tables of a database alias; empty for an unwatched one.
QStringList watchedTables(const QString& alias);
// Fields whose values are never written into the trail (a password hash): their change is
// recorded with the value "*".
bool isSecretField(const QString& table, const QString& field);

// The trail table that holds the entries of a watched database, e.g. "revizija_gk".
QString trailTable(const QString& alias);
// True for a trail table or its file: tools and cursors refuse to change it.
bool isTrailTable(const QString& table);
bool isTrailAlias(const QString& alias);
// Throws EngineError when the table is the trail's.
void refuseChange(const QString& alias, const QString& table);

// The trail table of a watched alias, qualified by the trail's alias in this connection;
// throws EngineError when the trail is not attached.
QString trailOf(Connection& c, const QString& alias);

// Called by Connection::attach after a database is attached: attaches the trail and makes the
// triggers when the alias is watched and writable.
void afterAttach(Connection& c, const QString& alias);
// Makes the triggers of one table anew (after a tool rebuilt or restructured it).
void reinstall(Connection& c, const QString& alias, const QString& table);

// One entry for an operation that replaces a table or a file as a whole (a year-end
// transfer, a restore): written through the connection, inside its transaction if one is open.
void recordSummary(Connection& c, const QString& alias, const QString& table, const QString& text);

// Runs `append`, which only appends rows to a watched table (one bulk INSERT ... SELECT), with
// the table's row triggers taken away (made anew after, a failure taking the drop back),
// then records the same Added entry for each appended row as the triggers would, in one
// statement: a million rows cost one statement rather than a trigger program each. Inside the
// caller's transaction; on a server, or while the trail is suspended, `append` runs as any
// write does.
void appendRecorded(Connection& c, const QString& alias, const QString& table, const std::function<void()>& append);

// Sets `field` (not sif_nal) to `value` in the rows of a watched table numbered `recnos`
// (quickest in ascending order, each once), and records for each row it changes the Changed
// entry its trigger would, in ascending order of the numbers, in one statement before the
// change: a million rows closed cost two statements rather than a trigger program each.
// Inside the caller's transaction; while the trail is suspended nothing is recorded; on a
// server the rows are changed as any write is, and its triggers record them.
// `steps`, when given, is told where the time went, in seconds: the entries, and the change.
struct BulkSteps {
    double trail = 0;
    double change = 0;
};
void setRecorded(Connection& c, const QString& alias, const QString& table, const std::vector<std::int64_t>& recnos,
                 const QString& field, const Value& value, BulkSteps* steps = nullptr);

// While one lives, the triggers of its connection write nothing: a tool that writes a whole
// table anew records one summary entry instead of one entry per row.
class Suspended {
public:
    explicit Suspended(Connection& c);
    ~Suspended();
    // Runs `work` with the row triggers of a watched table taken away on this connection, and
    // makes them anew after: a table cleared or rewritten whole then costs no trigger program
    // per row, and a DELETE of every row is SQLite's quick clearing. Only inside a transaction.
    void withoutTriggers(const QString& alias, const QString& table, const std::function<void()>& work) const;
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;

private:
    Connection& m_connection;
};

} // namespace audit
} // namespace gk::engine
