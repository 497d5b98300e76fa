#include "domain/maintenance/SafetyCopy.h"

#include "domain/maintenance/ServerSafetyCopy.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/TableLock.h"
#include "schema/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace gk::domain {

Refusal safetyCopyWriteFailed(const engine::SqlError& e, qint64 needed, const QString& folder)
{
    return e.code() == SQLITE_FULL ? safetyCopyNoSpace(needed, folder, systemFreeSpace(folder))
                                   : safetyCopyFailed(e.message());
}

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

Refusal safetyCopyFailed(const QString& why)
{
    return {QStringLiteral("Varnostne kopije ni bilo mogoče narediti: ") + why, {}};
}

Refusal safetyCopyNoSpace(qint64 needed, const QString& folder, qint64 free)
{
    return {QStringLiteral("Za varnostno kopijo ni dovolj prostora: potrebnih je %1 MB, v mapi %2 je prostih %3 MB.")
                .arg(megabytes(needed), QDir::toNativeSeparators(folder), megabytes(free < 0 ? 0 : free)),
            {}};
}

namespace {

// Pages copied between two reports of progress: small enough for a smooth bar, large enough
// that the reports cost nothing.
constexpr int StepPages = 1024;
constexpr qint64 MappedBytes = qint64(1) << 30;

// The copy's own handle: its busy handler waits for a writer that holds a file just now, as
// the engine does, without limit.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

int waitForWriter(void*, int attempt)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 2 : 20));
    return 1;
}

void check(const Handle& h, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw engine::SqlError(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), h.error()), rc);
}

void exec(const Handle& h, const QString& sql)
{
    check(h, sqlite3_exec(h.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), "SQL");
}

QStringList tablesOf(const Handle& h, const QString& schema)
{
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
            .arg(schema)
            .toUtf8();
    check(h, sqlite3_prepare_v2(h.db, sql.constData(), -1, &st, nullptr), "SQL");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    check(h, rc, "SQL");
    return tables;
}

void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw engine::EngineError(QStringLiteral("datoteke %1 ni mogoče zapisati na disk.").arg(QDir::toNativeSeparators(path)));
}

// Copies one attached database into `target`, page run by page run.
void backupOne(const Handle& source, const QString& schema, const QString& target, qint64 size, qint64 doneBefore,
               qint64 total, const CopyProgress& progress)
{
    Handle dest;
    const QByteArray path = QFile::encodeName(target);
    if (sqlite3_open_v2(path.constData(), &dest.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw engine::SqlError(dest.error(), SQLITE_CANTOPEN);
    // A copy that fails is removed whole, so its file needs no journal; it is made durable
    // once, when it is complete.
    exec(dest, QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE"));
    sqlite3_backup* backup = sqlite3_backup_init(dest.db, "main", source.db, schema.toUtf8().constData());
    if (!backup)
        throw engine::SqlError(dest.error(), sqlite3_errcode(dest.db));
    int rc;
    do {
        rc = sqlite3_backup_step(backup, StepPages);
        const qint64 pages = sqlite3_backup_pagecount(backup);
        if (progress && pages > 0) {
            const qint64 copied = pages - sqlite3_backup_remaining(backup);
            progress(std::min(doneBefore + size * copied / pages, total), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a writer finishing its commit
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw engine::SqlError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
    check(dest, finish, "backup");
    sqlite3_close_v2(dest.db);
    dest.db = nullptr;
    syncFile(target);
}

} // namespace

qint64 systemFreeSpace(const QString& folder)
{
    return QStorageInfo(folder).bytesAvailable();
}

QStringList businessYearDatabases(const QString& ledgerFolder)
{
    QStringList files;
    for (const QString& f : {schema::databaseFile(ledgerFolder, schema::Database::Gk),
                             schema::databaseFile(ledgerFolder, schema::Database::Kpi),
                             schema::databaseFile(ledgerFolder, QString::fromLatin1(schema::ObrestiName)),
                             // The year's audit trail goes with the books it describes.
                             QDir(ledgerFolder).filePath(QString::fromLatin1(engine::audit::TrailFileName))})
        // On a server the trail may still be a file beside the year's place.
        if (engine::databaseExists(f) || QFileInfo::exists(f))
            files << f;
    return files;
}

QString safetyCopyFolder(const QString& besideFolder, const QDateTime& when)
{
    const QFileInfo beside(QDir::cleanPath(besideFolder));
    const QString base = beside.absoluteDir().filePath(beside.fileName() + QStringLiteral("_kopija_")
                                                       + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

void copyDatabaseFile(const QString& source, const QString& target)
{
    Handle from;
    const QByteArray path = QFile::encodeName(source);
    if (sqlite3_open_v2(path.constData(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw engine::SqlError(from.error(), SQLITE_CANTOPEN);
    sqlite3_busy_handler(from.db, waitForWriter, nullptr);
    QFile::remove(target);
    backupOne(from, QStringLiteral("main"), target, QFileInfo(source).size(), 0, QFileInfo(source).size(), {});
}

SafetyCopyResult makeSafetyCopy(const SafetyCopyRequest& request, const CopyProgress& progress,
                                const FreeSpace& freeSpace, const QDateTime& when)
{
    SafetyCopyResult result;
    if (request.files.isEmpty()) {
        result.refusal = safetyCopyFailed(QStringLiteral("ni datotek za kopiranje."));
        return result;
    }
    if (engine::Storage::current().isServer())
        return copyFromServer(request, progress, freeSpace, when);
    qint64 total = 0;
    for (const QString& f : request.files)
        total += QFileInfo(f).size();
    const QString folder = safetyCopyFolder(request.besideFolder, when);
    const QString parent = QFileInfo(folder).absolutePath();
    const qint64 free = freeSpace ? freeSpace(parent) : systemFreeSpace(parent);
    if (free < total + SafetyCopySpareBytes) {
        result.refusal = safetyCopyNoSpace(total + SafetyCopySpareBytes, parent, free);
        return result;
    }

    bool made = false;
    try {
        Handle source;
        const QByteArray first = QFile::encodeName(request.files.first());
        if (sqlite3_open_v2(first.constData(), &source.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw engine::SqlError(source.error(), SQLITE_CANTOPEN);
        sqlite3_busy_handler(source.db, waitForWriter, nullptr);
        QStringList schemas{QStringLiteral("main")};
        for (int i = 1; i < request.files.size(); ++i) {
            schemas << QStringLiteral("s%1").arg(i);
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(schemas.last()).toUtf8();
            check(source, sqlite3_prepare_v2(source.db, sql.constData(), -1, &st, nullptr), "ATTACH");
            const QByteArray path = QFile::encodeName(request.files[i]);
            sqlite3_bind_text(st, 1, path.constData(), -1, SQLITE_TRANSIENT);
            const int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            check(source, rc, "ATTACH");
        }
        // Shared use of every table, as any form that reads it: a tool packing or restoring
        // one at another workstation keeps the copy out instead of being copied halfway.
        std::vector<std::unique_ptr<engine::TableLock>> locks;
        for (int i = 0; i < request.files.size(); ++i)
            for (const QString& table : tablesOf(source, schemas[i])) {
                const QString path = QFileInfo(request.files[i]).absoluteFilePath();
                bool held = false;
                for (const auto& [heldPath, heldTable] : request.heldExclusively)
                    held = held || (QFileInfo(heldPath).absoluteFilePath() == path
                                    && heldTable.compare(table, Qt::CaseInsensitive) == 0);
                if (!held)
                    locks.push_back(std::make_unique<engine::TableLock>(path, table, engine::Use::Shared, request.holder));
            }
        // The pages are read through the memory map rather than one read call each.
        for (const QString& s : schemas)
            exec(source, QStringLiteral("PRAGMA \"%1\".mmap_size = %2").arg(s).arg(MappedBytes));
        // One read transaction over every file: what the copy holds is one state of the year.
        exec(source, QStringLiteral("BEGIN"));
        for (const QString& s : schemas)
            exec(source, QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(s));
        if (!QDir().mkpath(folder))
            throw engine::EngineError(QStringLiteral("mape %1 ni mogoče narediti.").arg(QDir::toNativeSeparators(folder)));
        made = true;
        qint64 done = 0;
        for (int i = 0; i < request.files.size(); ++i) {
            const QString target = QDir(folder).filePath(QFileInfo(request.files[i]).fileName());
            const qint64 size = QFileInfo(request.files[i]).size();
            backupOne(source, schemas[i], target, size, done, total, progress);
            done += size;
        }
        exec(source, QStringLiteral("COMMIT"));
        if (progress)
            progress(total, total);
        result.folder = folder;
    } catch (const engine::SqlError& e) {
        result.refusal = safetyCopyWriteFailed(e, total + SafetyCopySpareBytes, parent);
    } catch (const engine::EngineError& e) {
        result.refusal = safetyCopyFailed(e.message());
    }
    if (!result.ok() && made)
        QDir(folder).removeRecursively();
    return result;
}

} // namespace gk::domain
