#pragma once

#include "engine/Driver.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace gk::engine {

enum class Use { Shared, Exclusive };

// Shared or exclusive use of one table, across workstations and inside this process.
// Held as an open-file-description lock on one byte of a lock file beside the database:
// a read lock for shared use, a write lock for exclusive use. The kernel drops it when the
// process dies, and two opens inside one process conflict just as two processes do.
// On a database server it is the server's advisory lock of the table (see ServerTableLock).
class TableLock {
public:
    // Throws LockError when the table cannot be had in this use now; the message names the
    // program's own windows that hold it, where there are any. The database is on the
    // storage of new connections (Storage::current) or on the one given.
    TableLock(const QString& databasePath, const QString& table, Use use, const QString& holder);
    TableLock(const Storage& storage, const QString& databasePath, const QString& table, Use use,
              const QString& holder);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    Use use() const { return m_use; }
    // The windows of this process that hold the table (for messages and tools).
    static QStringList holdersInProcess(const QString& databasePath, const QString& table);
    static QString lockFilePath(const QString& databasePath);
    static long long byteOf(const QString& table);

private:
    void lockFile(const QString& databasePath, const QString& table);
    void lockOnServer(const ServerAddress& server, const QString& databasePath, const QString& table);
    [[noreturn]] void refuse(const QString& table) const;
    void registerHolder();

    QString m_key;
    QString m_holder;
    Use m_use;
    int m_fd = -1;
    std::optional<ServerAddress> m_server; // held on this server, in m_schema
    QString m_schema;
    QString m_table;
};

} // namespace gk::engine
