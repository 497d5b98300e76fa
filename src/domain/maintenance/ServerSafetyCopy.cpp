/*
 * Makes the safety copy when the databases are on a server, writing them into SQLite files.
 * planCopy first sorts the requested paths into server databases and plain files and adds up bytes
 * and rows; copyFromServer checks the room against that, runs a StorageMove into the provisional
 * folder, compares both sides and commits, then copies the plain files and renames the folder. The
 * byte sum serves only the check for room, the row sum only the progress.
 */
#include "domain/maintenance/ServerSafetyCopy.h"

#include "domain/maintenance/StorageMove.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace gk::domain {

namespace {

// Works on the path's text alone, so it also suits places on the server that have no file.
// "/data/x/../L1" and "/data/L1" come out the same.
QString samePlace(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// What the copy takes: the server's databases, and the files the request names that are kept
// in folders all the same (an audit trail beside the year).
struct Plan {
    // Each has the alias it is attached under, its place on the server and the file it is copied
    // to.
    QList<MovedDatabase> databases;
    QStringList files;
    qint64 bytes = 0;
    // Counts the rows of the server's tables only; the plain files add to `bytes` but not to the
    // progress.
    std::int64_t rows = 0;
};

// The server's size of a database's tables with their indexes: more than the SQLite file takes,
// so the check for room errs on the safe side.
qint64 serverBytes(engine::Connection& c, const QString& alias)
{
    // Lists ordinary tables only, because pg_total_relation_size already includes each table's
    // indexes; listing those too would count them twice. A schema without tables gives 0, not
    // null.
    engine::Statement st = c.prepare(QStringLiteral(
        "SELECT CAST(coalesce(sum(pg_total_relation_size(c.oid)), 0) AS BIGINT) FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND c.relkind = 'r'"));
    // The name is compared as a text value with pg_namespace, so it must come without the quotes
    // an identifier has in SQL.
    st.bindText(1, c.unquotedSchema(alias));
    return st.step() ? st.columnInt(0) : 0;
}

Plan planCopy(const engine::Storage& server, const SafetyCopyRequest& request, const QString& folder)
{
    Plan plan;
    engine::Connection c(server);
    QSet<QString> aliases;
    for (const QString& path : request.files) {
        const QString name = QFileInfo(path).fileName();
        const bool trail = name.compare(QLatin1String(engine::audit::TrailFileName), Qt::CaseInsensitive) == 0;
        if (trail && engine::databaseExists(path, server))
            continue; // a trail kept on the server stays there, as a move leaves it: the copy is of the books
        // A path the server does not know must at least be a file; if it is neither, the whole
        // copy fails here, before any folder is made.
        if (!engine::databaseExists(path, server)) {
            if (!QFileInfo::exists(path))
                throw engine::EngineError(QStringLiteral("baze %1 ni.").arg(QDir::toNativeSeparators(path)));
            plan.files << path;
            plan.bytes += QFileInfo(path).size();
            continue;
        }
        // The alias is the file's base name in upper case and must be unique within this
        // connection. For three databases all named "gk" the result is GK, GK2 and GK3.
        QString alias = QFileInfo(path).completeBaseName().toUpper();
        for (int n = 2; alias.isEmpty() || aliases.contains(alias); ++n)
            alias = QFileInfo(path).completeBaseName().toUpper() + QString::number(n);
        aliases << alias;
        plan.databases << MovedDatabase{alias, path, QDir(folder).filePath(name)};
        // Attached before the size and the tables are asked for, as both find the database by its
        // alias.
        c.attach(path, alias, engine::OpenMode::ReadOnly);
        plan.bytes += serverBytes(c, alias);
        // Tables of the audit trail are left out of the row count, which would otherwise promise
        // rows that belong to no book.
        for (const QString& t : c.tables(alias)) {
            if (engine::audit::isTrailTable(t))
                continue;
            engine::Statement count = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(c.qualified(alias, t)));
            if (count.step())
                plan.rows += count.columnInt(0);
        }
    }
    return plan;
}

} // namespace

SafetyCopyResult copyFromServer(const SafetyCopyRequest& request, const CopyProgress& progress,
                                const FreeSpace& freeSpace, const QDateTime& when)
{
    SafetyCopyResult result;
    const engine::Storage server = engine::Storage::current();
    const QString folder = safetyCopyFolder(request.besideFolder, when);
    const QString unfinished = unfinishedCopyFolder(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    bool made = false;
    // Declared outside the try block so that the handler for a full drive can still name the room
    // needed; it stays 0 if planning itself fails.
    qint64 plannedBytes = 0;
    try {
        const Plan plan = planCopy(server, request, unfinished);
        plannedBytes = plan.bytes;
        const qint64 free = freeSpace ? freeSpace(parent) : systemFreeSpace(parent);
        if (free < plan.bytes + SafetyCopySpareBytes) {
            result.refusal = safetyCopyNoSpace(plan.bytes + SafetyCopySpareBytes, parent, free);
            // Returns before the folder is made, so there is nothing to remove.
            return result;
        }
        SourceUse use{engine::Use::Shared, {}, false};
        // The caller names its locked tables by path, the move by alias. Each held path is matched
        // to its planned database, so that the move knows which tables need no lock.
        for (const auto& [heldPath, heldTable] : request.heldExclusively)
            for (const MovedDatabase& db : plan.databases)
                if (samePlace(db.source) == samePlace(heldPath))
                    use.heldByCaller << qMakePair(db.alias, heldTable);

        // The progress counts rows: the tables done, and the rows of the one being copied.
        const qint64 total = std::max<qint64>(1, plan.rows);
        qint64 finished = 0;
        QString current;
        qint64 currentRows = 0;
        // After a table of 100 rows, the first step of the next one raises `finished` to 100, and
        // its 20th row is reported as 120. Others may add rows after the plan has counted them, so
        // the figure is capped at the total. That total is at least 1, so empty books do not
        // report 0 of 0.
        const MoveProgress rows = [&](const TableProgress& step) {
            const QString table = step.database + u'.' + step.table;
            if (table != current) {
                finished += currentRows;
                current = table;
            }
            currentRows = step.total;
            if (progress)
                progress(std::min(total, finished + step.done), total);
        };

        if (!QDir().mkpath(unfinished))
            throw engine::EngineError(QStringLiteral("mape %1 ni mogoče narediti.").arg(QDir::toNativeSeparators(folder)));
        made = true;
        {
            // The inner block ends the move, and with it its hold on the new files, before the
            // folder is completed and renamed.
            StorageMove copy(server, engine::Storage::folders(), plan.databases, request.holder, use);
            copy.copy(rows);
            // Compared before the commit, so a copy that differs from its source is thrown away
            // without being committed.
            const MoveComparison check = copy.check();
            if (!check.equal()) {
                // The lines also name tables that agree, so the first without the ending of
                // agreement written by compareTable is picked for the message.
                const auto differs = std::find_if(check.lines.begin(), check.lines.end(), [](const QString& l) {
                    return !l.endsWith(QStringLiteral("se ujemajo"));
                });
                throw engine::EngineError(QStringLiteral("kopija se ne ujema z izvirnikom: %1")
                                              .arg(differs != check.lines.end() ? *differs : check.lines.value(0)));
            }
            copy.commit();
        }
        // These files are not on the server, so they go through SQLite's backup, one at a time,
        // after the books are committed.
        for (const QString& f : plan.files)
            copyDatabaseFile(f, QDir(unfinished).filePath(QFileInfo(f).fileName()));
        if (progress)
            progress(total, total);
        // Last of the steps: until here the folder bears its provisional name, and a failure in
        // the rename still leads to the removal below.
        finishCopyFolder(unfinished, folder);
        result.folder = folder;
    } catch (const RefusedMove& r) {
        result.refusal = safetyCopyFailed(r.refusal.text);
    } catch (const engine::SqlError& e) {
        // The copy's files are SQLite's: a full drive is told as before a copy on folders.
        result.refusal = safetyCopyWriteFailed(e, plannedBytes + SafetyCopySpareBytes, parent);
    } catch (const engine::EngineError& e) {
        result.refusal = safetyCopyFailed(e.message());
    }
    if (!result.ok() && made)
        QDir(unfinished).removeRecursively();
    return result;
}

} // namespace gk::domain
