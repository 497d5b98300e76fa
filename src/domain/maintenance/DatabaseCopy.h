#pragma once

#include "domain/maintenance/SafetyCopy.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace gk::domain {

// A database file opened to be copied: a connection of its own, whose busy handler waits for a
// writer finishing its commit, as the engine does, without limit. Its pages are read through the
// memory map rather than one read call each. Throws SqlError when the file cannot be opened.
class CopySource {
public:
    CopySource(const QString& path, bool readOnly);
    ~CopySource();
    CopySource(const CopySource&) = delete;
    CopySource& operator=(const CopySource&) = delete;

    const QString& path() const { return m_path; }
    // The file's tables, without SQLite's own.
    QStringList tables() const;
    // The read transaction the copy is made in: from here on no writer commits to the file, and
    // what is copied is the state it had now.
    void beginRead();
    void endRead();
    sqlite3* handle() const { return m_db; }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

struct DatabaseCopy {
    CopySource* source = nullptr;
    QString target; // a file that does not exist yet
    qint64 bytes = 0; // the source's size, for the progress
};

// Copies each source through SQLite's backup interface (inside its read transaction, when one is
// begun) into its target, several at once on threads of their own: each is its own file with its
// own connections, and the disk, not one core, is then what the copy waits for. Each target is
// on the disk when this returns. Progress is told on the calling thread, in bytes of `copies`.
// A failure stops the other copies and is thrown (SqlError, EngineError) once all have stopped;
// the targets are then left for the caller to remove.
void copyDatabases(const QList<DatabaseCopy>& copies, const CopyProgress& progress);

// Writes to the disk what was written into a file or the entries of a folder. Throws EngineError.
void syncToDisk(const QString& path);

} // namespace gk::domain
