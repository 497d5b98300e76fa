#pragma once

#include "domain/common/Refusal.h"
#include "domain/maintenance/MoveCheck.h"
#include "engine/Driver.h"
#include "engine/TableLock.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace gk::engine {
class Connection;
}

namespace gk::domain {

// Moving an installation's business year, its code lists and settings from one storage to another
// (folders to a database server and back): every database is made anew on the target with
// the tables, fields, tags and name keys its source declares, the rows copied as they are
// stored (record numbers, deleted marks, sort keys), and the two sides checked table by table
// before the target is committed.
//
// The whole target is written in one transaction, and the check runs inside it: a move that
// is interrupted, fails or does not check out leaves no database on the target (at most an
// empty one, which a later move takes over), so nobody can start working on half a year.
//
// The source's tables are held in exclusive use for the whole move. A move is the last thing
// done in the old place: what another workstation wrote there after its tables were read
// would be lost, so the move is refused while anyone works in the year or the code lists, and
// nobody can open them until it is over. The views are not stored: each connection makes
// them from the schema when it opens the databases, on either storage.

// One database: its alias (GK, KPI, OBRESTI, SIFRANTI, PODA) and its place on either side.
struct MovedDatabase {
    QString alias;
    QString source;
    QString target;
};

// What of an installation a move takes along with a business year: the databases every year
// shares, the code lists and the settings table, or none of them when an earlier move put them
// on the target already (the next year then follows alone).
enum class SharedDatabases { Moved, AlreadyThere };

// The databases of a business year that exist on the source storage (GK, KPI, OBRESTI) and the
// shared ones (SIFRANTI, PODA of the installation folder), each keeping its path: on a server a
// path names the place of a database as a folder does, so the program finds them where it
// looked before. GK, KPI and the shared ones must be there (EngineError otherwise). The audit
// trails stay with the folders they record; the window places (gkres) are each workstation's.
QList<MovedDatabase> installationDatabases(const engine::Storage& source, const QString& installationFolder,
                                           const QString& ledgerFolder, const QString& sifrantiPath,
                                           SharedDatabases shared = SharedDatabases::Moved);

// True when the storage holds a database with tables at `path` (an empty one is what an
// interrupted move leaves, and does not count).
bool holdsDatabase(const engine::Storage& storage, const QString& path);

struct TableProgress {
    QString database;
    QString table;
    std::int64_t done = 0;
    std::int64_t total = 0;
};
using MoveProgress = std::function<void(const TableProgress&)>;

struct MoveResult {
    std::optional<Refusal> refusal; // why it did not start (nothing was written)
    MoveComparison check;           // the check's lines, when it ran
    bool ok() const { return !refusal && check.equal(); }
};

// How the source is held while it is read. A move holds it exclusively; a copy that leaves the
// source in use (the safety copy) holds it shared, as any form that reads it, and reads it as
// one state while others write: on a server in one REPEATABLE READ transaction, on folders in
// one SQLite read transaction.
struct SourceUse {
    engine::Use use = engine::Use::Exclusive;
    // Tables (alias, name) the caller already holds exclusively: they take no lock of their own.
    QList<QPair<QString, QString>> heldByCaller;
    // A table another workstation holds throws the LockError as it is, instead of the move's
    // refusal.
    bool refuseAsMove = true;
};

class StorageMove {
public:
    // Opens both sides, takes the source's tables exclusively and starts the target's
    // transaction. Throws RefusedMove when a source database is missing or in use, or the
    // target already holds one of the databases.
    StorageMove(const engine::Storage& from, const engine::Storage& to, const QList<MovedDatabase>& databases,
                const QString& holder = QStringLiteral("Prenos namestitve"), const SourceUse& sourceUse = {});
    // Without commit(), everything written on the target is rolled back and the empty files
    // the move made are removed.
    ~StorageMove();
    StorageMove(const StorageMove&) = delete;
    StorageMove& operator=(const StorageMove&) = delete;

    // Creates every table on the target and copies its rows in batches.
    void copy(const MoveProgress& progress = {});
    // Both sides' figures compared.
    MoveComparison check();
    // Commits the target; refused (EngineError) unless the last check was equal.
    void commit();

    // The target's connection, databases attached under their aliases (for the tests' view of
    // the uncommitted copy).
    engine::Connection& target();

private:
    // The files the move made on a folders target, once their connection is closed.
    void removeCreated();

    struct Side;
    std::unique_ptr<Side> m_source;
    std::unique_ptr<Side> m_target;
    QList<MovedDatabase> m_databases;
    QStringList m_created; // target files that did not exist before the move
    bool m_checked = false;
    bool m_committed = false;
};

// A refusal raised before anything is written.
struct RefusedMove {
    Refusal refusal;
};

// The whole move: copy, check, and commit when the check is equal.
MoveResult moveInstallation(const engine::Storage& from, const engine::Storage& to,
                            const QList<MovedDatabase>& databases, const MoveProgress& progress = {});

} // namespace gk::domain
