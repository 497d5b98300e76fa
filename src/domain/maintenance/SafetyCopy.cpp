/*
 * Copies a year's databases into a new folder beside the original and gives that folder its final
 * name only at the end. makeSafetyCopy checks the room, opens the sources, locks their tables,
 * begins a read in each, copies into a folder with a provisional name and then renames it; when
 * the storage is a server it hands the work to copyFromServer. Failures thrown as engine errors on
 * the way become a Refusal in the result, and a folder begun is removed. The naming, message and
 * finishing functions here serve the server's copy too.
 */
#include "domain/maintenance/SafetyCopy.h"

#include "domain/maintenance/DatabaseCopy.h"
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
#include <stdio.h>

#include <memory>
#include <vector>

namespace gk::domain {

// SQLite's code for a full disk becomes the message about room, with the free space read again
// now, since the drive may have filled up after the check at the start. Other errors keep their
// own text.
Refusal safetyCopyWriteFailed(const engine::SqlError& e, qint64 needed, const QString& folder)
{
    return e.code() == SQLITE_FULL ? safetyCopyNoSpace(needed, folder, systemFreeSpace(folder))
                                   : safetyCopyFailed(e.message());
}

namespace {

// Rounds up, so that a need is not shown too small: 1 byte gives 1 MB, 1048576 bytes give 1 and
// 1048577 give 2.
QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

Refusal safetyCopyFailed(const QString& why)
{
    return {QStringLiteral("Varnostne kopije ni bilo mogoče narediti: ") + why, {}};
}

// `free` may be negative when the file system gives no answer; it is shown as 0.
Refusal safetyCopyNoSpace(qint64 needed, const QString& folder, qint64 free)
{
    return {QStringLiteral("Za varnostno kopijo ni dovolj prostora: potrebnih je %1 MB, v mapi %2 je prostih %3 MB.")
                .arg(megabytes(needed), QDir::toNativeSeparators(folder), megabytes(free < 0 ? 0 : free)),
            {}};
}

// Qt returns -1 for a folder whose drive it cannot determine, which the callers' check then treats
// as too little room.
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
    // Cleaning takes off a trailing slash, without which the name would be empty: "/data/L1/" has
    // no file name, "/data/L1" has "L1", and the copy becomes "/data/L1_kopija_" with the time.
    const QFileInfo beside(QDir::cleanPath(besideFolder));
    const QString base = beside.absoluteDir().filePath(beside.fileName() + QStringLiteral("_kopija_")
                                                       + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString name = base;
    // Both the finished and the provisional name must be free. The first name tried has no number,
    // the next ends in "_2", then "_3".
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(unfinishedCopyFolder(name)); ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

// Lies beside the final folder, so the rename in finishCopyFolder stays within one directory.
QString unfinishedCopyFolder(const QString& folder)
{
    return folder + QStringLiteral(".nedokoncana");
}

void finishCopyFolder(const QString& unfinished, const QString& folder)
{
    // The contents are synced before the rename, so that the final name does not reach the disk
    // ahead of the files it vouches for.
    syncToDisk(unfinished);
    // Never onto a folder made meanwhile by a copy at another workstation.
    if (::renameat2(AT_FDCWD, QFile::encodeName(unfinished).constData(), AT_FDCWD, QFile::encodeName(folder).constData(),
                    RENAME_NOREPLACE)
        != 0)
        throw engine::EngineError(QStringLiteral("mape %1 ni mogoče preimenovati v %2.")
                                      .arg(QDir::toNativeSeparators(unfinished), QDir::toNativeSeparators(folder)));
    // The new name is an entry in the parent folder, so that folder is synced as well.
    syncToDisk(QFileInfo(folder).absolutePath());
}

void copyDatabaseFile(const QString& source, const QString& target)
{
    CopySource from(source, true);
    // An existing target is removed, so the copy starts on a new file and nothing of the old one
    // remains.
    QFile::remove(target);
    copyDatabases({{&from, target, QFileInfo(source).size()}}, {});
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
    // Asks about the parent because the copy's folder does not exist yet. An empty function falls
    // back to the system's figure.
    const qint64 free = freeSpace ? freeSpace(parent) : systemFreeSpace(parent);
    if (free < total + SafetyCopySpareBytes) {
        result.refusal = safetyCopyNoSpace(total + SafetyCopySpareBytes, parent, free);
        return result;
    }

    const QString unfinished = unfinishedCopyFolder(folder);
    // Becomes true once the folder exists; a failure in opening or locking the sources then has
    // nothing to remove.
    bool made = false;
    try {
        std::vector<std::unique_ptr<CopySource>> sources;
        for (const QString& f : request.files)
            sources.push_back(std::make_unique<CopySource>(f, false));
        // Shared use of every table, as any form that reads it: a tool packing or restoring
        // one at another workstation keeps the copy out instead of being copied halfway.
        std::vector<std::unique_ptr<engine::TableLock>> locks;
        for (const auto& source : sources)
            for (const QString& table : source->tables()) {
                // Paths are compared in absolute form and table names without regard to case,
                // because the caller may spell them differently from the source.
                const QString path = QFileInfo(source->path()).absoluteFilePath();
                bool held = false;
                for (const auto& [heldPath, heldTable] : request.heldExclusively)
                    held = held || (QFileInfo(heldPath).absoluteFilePath() == path
                                    && heldTable.compare(table, Qt::CaseInsensitive) == 0);
                if (!held)
                    locks.push_back(std::make_unique<engine::TableLock>(path, table, engine::Use::Shared, request.holder));
            }
        // A read transaction in every file, all begun before any is copied: what the copy holds
        // is one state of the year.
        for (const auto& source : sources)
            source->beginRead();
        // The folder is made only after all locks and read transactions are in place, so a table
        // held elsewhere leaves no folder behind.
        if (!QDir().mkpath(unfinished))
            throw engine::EngineError(QStringLiteral("mape %1 ni mogoče narediti.").arg(QDir::toNativeSeparators(folder)));
        made = true;
        QList<DatabaseCopy> copies;
        // Only the file name is kept, so all the databases land side by side in one folder
        // whatever folders they came from.
        for (const auto& source : sources)
            copies.append({source.get(), QDir(unfinished).filePath(QFileInfo(source->path()).fileName()),
                           QFileInfo(source->path()).size()});
        copyDatabases(copies, progress);
        // The reads end before the syncing and renaming, so other workstations' writes need not
        // wait for those.
        for (const auto& source : sources)
            source->endRead();
        if (progress)
            progress(total, total);
        finishCopyFolder(unfinished, folder);
        result.folder = folder;
    } catch (const engine::SqlError& e) {
        result.refusal = safetyCopyWriteFailed(e, total + SafetyCopySpareBytes, parent);
    } catch (const engine::EngineError& e) {
        result.refusal = safetyCopyFailed(e.message());
    }
    // By now the try block has ended and the sources and locks are gone, so only the partial
    // folder is left to clear away.
    if (!result.ok() && made)
        QDir(unfinished).removeRecursively();
    return result;
}

} // namespace gk::domain
