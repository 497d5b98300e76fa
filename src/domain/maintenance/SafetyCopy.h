#pragma once

#include "domain/common/Refusal.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace gk::domain {

// The copy of a business year's databases that a tool makes before a step that cannot be
// undone (the year-end transfer, reindexing, a restore, an upgrade). Every table of the copied
// databases is held in shared use while the copy runs. Files are read through SQLite's backup
// interface, each inside a read transaction, all begun before any is copied, so the copy is one
// consistent state of the year even while other workstations work: their writes wait until it
// is done. The copy's folder bears its name only once all of it is on the disk. A server's
// databases are copied table by table into SQLite files of the same names, read in one
// REPEATABLE READ transaction: the others write on, and the copy holds the state it began in.

struct SafetyCopyRequest {
    // The copy's folder is made beside this one, named after it and the date and time.
    QString besideFolder;
    // The databases to copy (files, or places on the server), each under its own file name.
    QStringList files;
    // Tables the caller already holds exclusively (file path, table name): they need no lock.
    QList<QPair<QString, QString>> heldExclusively;
    // The workstation's name for the locks.
    QString holder = QStringLiteral("Varnostna kopija");
};

struct SafetyCopyResult {
    QString folder;                 // where the copy went, when it was made
    std::optional<Refusal> refusal; // why it was not; nothing is left of a failed copy
    bool ok() const { return !refusal.has_value(); }
};

// Bytes copied so far and in all (rows, when the databases are on a server).
using CopyProgress = std::function<void(qint64 done, qint64 total)>;
// Free bytes on the drive of a folder.
using FreeSpace = std::function<qint64(const QString& folder)>;

// The free space the file system reports.
qint64 systemFreeSpace(const QString& folder);

// The databases of a business-year folder that exist: GK, KPI, the free table OBRESTI and the
// year's audit trail.
QStringList businessYearDatabases(const QString& ledgerFolder);

// The folder a copy made at `when` goes to: beside `besideFolder`, its name followed by
// "_kopija_" and the date and time; a number is added when that name is taken, by a copy made
// or one under way (or cut short).
QString safetyCopyFolder(const QString& besideFolder, const QDateTime& when);

// One database file copied whole into `target` through SQLite's backup interface: a
// consistent state even while another workstation writes to it (the copy starts again after
// a write), and on the disk when this returns. Throws EngineError when either file cannot be
// opened or written.
void copyDatabaseFile(const QString& source, const QString& target);

SafetyCopyResult makeSafetyCopy(const SafetyCopyRequest& request, const CopyProgress& progress = {},
                                const FreeSpace& freeSpace = systemFreeSpace,
                                const QDateTime& when = QDateTime::currentDateTime());

} // namespace gk::domain
