#pragma once

#include "engine/Connection.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace gk::engine {

class Cursor;
struct CursorSnapshot;

// A form's data workspace: its own connection with the databases it uses, its open cursors,
// and its transactions. A transaction is a SQLite savepoint plus a checkpoint of every
// cursor's buffer, so rolling back drops both what was written and what was buffered.
//
// The savepoint is opened only when the first write inside the transaction happens, with
// BEGIN IMMEDIATE: an entry dialog that works on buffered rows holds no database lock while
// the user types, and a write waits for other workstations instead of failing on an upgrade.
class Workspace {
public:
    explicit Workspace(const QString& name = QStringLiteral("workspace"));
    Workspace(const QString& name, const Storage& storage);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const QString& name() const { return m_name; }
    Connection& connection() { return *m_connection; }
    void attach(const QString& path, const QString& alias, OpenMode mode = OpenMode::Existing)
    {
        m_connection->attach(path, alias, mode);
    }

    void begin();
    void commit();
    void rollback();
    int transactionLevel() const { return static_cast<int>(m_levels.size()); }

    // Runs `work` as one transaction: committed when it returns true, rolled back when it
    // returns false or throws.
    bool atomically(const std::function<bool()>& work);

    // True when one of this workspace's cursors has the table in exclusive use.
    bool holdsExclusively(const QString& alias, const QString& table) const;

    // Every write goes through here first, so a pending transaction gets its savepoints.
    void ensureWriting();

private:
    friend class Cursor;
    void registerCursor(Cursor* cursor);
    void unregisterCursor(Cursor* cursor);

    struct Level {
        bool opened = false;
        std::vector<std::pair<Cursor*, std::shared_ptr<CursorSnapshot>>> snapshots;
    };
    void restoreLevel(Level& level);

    QString m_name;
    std::unique_ptr<Connection> m_connection;
    std::vector<Cursor*> m_cursors;
    std::vector<Level> m_levels;
};

} // namespace gk::engine
