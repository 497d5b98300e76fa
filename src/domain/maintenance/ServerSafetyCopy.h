#pragma once

#include "domain/maintenance/SafetyCopy.h"
#include "engine/Error.h"

namespace gk::domain {

// The safety copy of databases kept on a server: each one copied into an SQLite file of the
// copy's folder, table by table, so that the copy is an ordinary folders database that can be
// opened, checked or moved back to a server.
SafetyCopyResult copyFromServer(const SafetyCopyRequest& request, const CopyProgress& progress,
                                const FreeSpace& freeSpace, const QDateTime& when);

// The refusals both kinds of copy give.
Refusal safetyCopyFailed(const QString& why);
Refusal safetyCopyNoSpace(qint64 needed, const QString& folder, qint64 free);
// A write of the copy's SQLite files that failed: a full drive is told as too little room.
Refusal safetyCopyWriteFailed(const engine::SqlError& e, qint64 needed, const QString& folder);
// The folder a copy is written into until it is complete, beside the one it will be: a copy
// cut short (a crash, a power cut) never bears the name of a good one.
QString unfinishedCopyFolder(const QString& folder);
// Puts on the disk the entries of the complete copy's folder, then gives it its name.
// Throws EngineError.
void finishCopyFolder(const QString& unfinished, const QString& folder);
// Room left over beyond the databases' own size, for the copies' journals while they are written.
inline constexpr qint64 SafetyCopySpareBytes = 1024 * 1024;

} // namespace gk::domain
