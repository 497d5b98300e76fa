#pragma once

#include "engine/Field.h"
#include "engine/Value.h"
#include "engine/WriterQueue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace gk::engine {

class Connection;

// How attach() treats the file: opening never creates a database, so a file that has gone
// is reported instead of being replaced by an empty one. Only the creation of an
// installation, a business year or a free table asks for Create. ReadOnly opens for viewing
// (an archived year); a file or folder the user may not write is opened so by itself.
enum class OpenMode { Existing, Create, ReadOnly };

// Told when a write waits for a lock another workstation holds, so a window can show it.
// The engine waits without limit; `waiting` is called again on every retry, and the user may
// abandon the wait there: the write then fails with WaitAbandoned and nothing of it is done.
class LockWaitObserver {
public:
    virtual ~LockWaitObserver() = default;
    virtual void waitStarted() = 0;
    // False abandons the wait.
    virtual bool waiting(int attempt) = 0;
    virtual void waitEnded() = 0;
};

// A prepared statement; binds by 1-based index, steps, reads columns.
class Statement {
public:
    Statement() = default;
    Statement(Connection& connection, const QString& sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    sqlite3_stmt* handle() const { return m_stmt; }
    bool isValid() const { return m_stmt != nullptr; }
    void reset();
    void bind(int index, const FieldDef& field, const Value& value);
    // Binds a value that is already of the field's type and width (no second normalising).
    void bindStored(int index, const FieldDef& field, const Value& value);
    void bindInt(int index, std::int64_t v);
    void bindText(int index, const QString& text);
    void bindNull(int index);
    void bindAny(int index, const Value& value); // by the value's own kind, for filter parameters
    // Returns true while a row is available; throws SqlError (or DuplicateKeyError) on failure.
    bool step();
    void run(); // step to completion, discarding rows
    int columnCount() const;
    QString columnName(int column) const;
    std::int64_t columnInt(int column) const;
    QString columnText(int column) const;
    bool columnIsNull(int column) const;
    Value column(int column, const FieldDef& field) const;

private:
    Connection* m_connection = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<QByteArray> m_kept; // texts bound without a copy, alive until reset

};

// One SQLite handle with its databases attached under their aliases. The first database
// opened is SQLite's "main" (atomic commit across files needs a real main file); callers
// always name databases by alias and let schemaOf() translate.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens a database file under an alias (GK, SIFRANTI, PODA ...).
    void attach(const QString& path, const QString& alias, OpenMode mode = OpenMode::Existing);
    // True when the alias's file was opened for reading only; every write to it is refused.
    bool isReadOnly(const QString& alias) const;
    void detach(const QString& alias);
    bool hasDatabase(const QString& alias) const;
    QString schemaOf(const QString& alias) const; // quoted schema name for SQL
    QString pathOf(const QString& alias) const;
    QStringList aliases() const;
    QString qualified(const QString& alias, const QString& table) const;

    void exec(const QString& sql);
    Statement prepare(const QString& sql) { return Statement(*this, sql); }
    // A cached prepared statement, reset and ready to bind.
    Statement& cached(const QString& sql);
    std::int64_t lastInsertRowid() const;
    int changes() const;
    // True while a transaction of the callers' is open; a held read (below) does not count.
    bool inTransaction() const;
    // Cursor steps in a row share one read transaction instead of paying for a fresh one
    // (locks, the journal check, the header read) at every step. It is let go before any
    // write, when another connection of this thread needs the lock, once it is older than
    // ReadHold, and whenever the program returns to its event loop, so that another
    // workstation's writer never waits for longer than one user action's reads.
    void holdRead();
    void releaseRead();
    static constexpr std::chrono::milliseconds ReadHold{20};
    // Starts a write transaction holding the write lock of every attached database. A busy
    // database is not waited for while others are held (two stations taking them in opposite
    // orders would wait for each other for ever): the attempt lets go of everything, waits,
    // and starts again, without limit.
    void beginWriteTransaction();

    bool tableExists(const QString& alias, const QString& table);
    QStringList tables(const QString& alias);
    // The table's fields and tags as the stored schema declares them.
    TableDef tableDef(const QString& alias, const QString& table);
    void forgetTableDef(const QString& alias, const QString& table);
    // After another connection changed the structure of the files: every definition is read anew.
    void forgetTableDefs();
    void clearStatementCache();
    // Changes whenever the statement cache is cleared for a change of structure, so that
    // cursors holding statements of their own prepare them anew.
    std::uint64_t structureGeneration() const { return m_generation; }

    void setLockWaitObserver(LockWaitObserver* observer) { m_observer = observer; }
    LockWaitObserver* lockWaitObserver() const { return m_observer; }

    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(int code, const QString& sql = {});
    static QString abandonedMessage();
    // Called by statements after each step, so a shown wait ends when the lock is had.
    void endWait();

private:
    friend int busyHandler(void*, int);
    int onBusy(int attempt);
    // Shows the wait (the first time) and sleeps a little before the next try; false when
    // the user abandoned it.
    bool waitBeforeRetry(int attempt);
    static std::chrono::microseconds retryPause(int attempt);
    bool sameThreadHoldsWriteOnSharedFile() const;
    // Lets go of the held reads of this thread's other connections; true when there were any.
    bool releaseOtherReadsOnThisThread();

    sqlite3* m_db = nullptr;
    QHash<QString, QString> m_schemaByAlias; // upper-case alias -> schema name
    QHash<QString, QString> m_pathByAlias;
    QSet<QString> m_readOnly; // upper-case aliases
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    QHash<QString, TableDef> m_defs;
    LockWaitObserver* m_observer = nullptr;
    bool m_waitShown = false;
    bool m_failWhenBusy = false;
    bool m_abandoned = false; // the last wait was given up by the user
    WriterQueue m_writers;
    bool m_readHeld = false;
    std::chrono::steady_clock::time_point m_readSince;
    std::uint64_t m_serial = 0; // tells a connection from a later one at the same address
    std::uint64_t m_generation = 0;
    std::thread::id m_thread = std::this_thread::get_id();
};

// Creates the table with the engine's own columns, its fields and its tags.
void createTable(Connection& c, const QString& alias, const TableDef& def);

// Name of the SQLite index that stores a table's tag.
QString indexName(const QString& table, const QString& tag);

} // namespace gk::engine
