#pragma once

#include "engine/Driver.h"
#include "engine/Field.h"
#include "engine/Value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace gk::engine {

class Connection;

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

    // The SQLite statement behind it, for bulk paths reading SQLite's own bytes; null on a server.
    sqlite3_stmt* handle() const { return m_driver ? m_driver->sqliteHandle() : nullptr; }
    bool isValid() const { return m_driver != nullptr; }
    void reset();
    void bind(int index, const FieldDef& field, const Value& value);
    // Binds a value that is already of the field's type and width (no second normalising).
    void bindStored(int index, const FieldDef& field, const Value& value);
    // Binds one field's values of many rows as one array of the server's, each as bindStored
    // stores it: a server's store of many rows is then one statement.
    void bindStoredArray(int index, const FieldDef& field, const QList<Value>& values);
    void bindInt(int index, std::int64_t v);
    void bindText(int index, const QString& text);
    void bindNull(int index);
    void bindAny(int index, const Value& value); // by the value's own kind, for filter parameters
    // Returns true while a row is available; throws SqlError (or DuplicateKeyError) on failure.
    bool step();
    void run(); // step to completion, discarding rows
    bool readOnly() const;
    int columnCount() const;
    QString columnName(int column) const;
    std::int64_t columnInt(int column) const;
    QString columnText(int column) const;
    bool columnIsNull(int column) const;
    bool columnIsInteger(int column) const;
    std::string_view columnUtf8(int column) const;
    QString columnDeclaredType(int column) const;
    Value column(int column, const FieldDef& field) const;
    QString sql() const;

private:
    friend class Connection; // hands the storage's statements over to read together
    void keepAndBind(int index, QByteArray utf8);

    Connection* m_connection = nullptr;
    std::unique_ptr<StatementDriver> m_driver;
    std::vector<QByteArray> m_kept; // texts bound without a copy, alive until reset

};

// One session with the storage, its databases attached under their aliases; callers always
// name databases by alias and let schemaOf() translate. The driver does what differs
// between storages (files in folders through SQLite, or a database server).
class Connection {
public:
    Connection(); // on Storage::current()
    explicit Connection(const Storage& storage);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Grows with every write and transaction end through any connection of this process: rows
    // read ahead before it grew may be stale.
    static std::uint64_t writesInProcess();
    static void noteWrite();

    // Opens a database file under an alias (GK, SIFRANTI, PODA ...).
    void attach(const QString& path, const QString& alias, OpenMode mode = OpenMode::Existing);
    // True when the alias's file was opened for reading only; every write to it is refused.
    bool isReadOnly(const QString& alias) const;
    void detach(const QString& alias);
    bool hasDatabase(const QString& alias) const;
    QString schemaOf(const QString& alias) const; // quoted schema name for SQL
    QString unquotedSchema(const QString& alias) const;
    QString pathOf(const QString& alias) const;
    QStringList aliases() const;
    QString qualified(const QString& alias, const QString& table) const;

    void exec(const QString& sql);
    Statement prepare(const QString& sql) { return Statement(*this, sql); }
    // A cached prepared statement, reset and ready to bind.
    Statement& cached(const QString& sql);
    // How the storage would answer `sql` with these parameters (bound as Statement::bindAny
    // binds them), planned as for a table of many rows.
    QueryPlan queryPlan(const QString& sql, const QList<Value>& params = {});
    std::int64_t lastInsertRowid() const;
    int changes() const;
    std::int64_t totalChanges() const { return m_driver->totalChanges(); }
    // Quoted, for a drop that must not take a stored table or view of the same name.
    QString temporarySchema() const { return quoteIdent(m_driver->temporarySchema()); }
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

    // Above zero while the audit trail's triggers of this connection record nothing.
    int& auditSuspension() { return m_auditSuspension; }
    // Above zero while the trail's own triggers write an entry: the trail takes no other.
    int& auditWriting() { return m_auditWriting; }

    // The SQLite handle behind a folders connection, for SQLite's own features; null on a server.
    sqlite3* handle() const { return m_driver->sqliteHandle(); }
    bool onServer() const { return m_storage.isServer(); }
    const Storage& storage() const { return m_storage; }
    ConnectionDriver& driver() { return *m_driver; }
    // Sends these bound reads together where the storage saves round trips by it; each is then
    // stepped as usual.
    void readTogether(const std::vector<Statement*>& reads);
    static QString abandonedMessage();

private:
    Storage m_storage;
    std::unique_ptr<ConnectionDriver> m_driver;
    QHash<QString, QString> m_schemaByAlias; // upper-case alias -> schema name
    QHash<QString, QString> m_pathByAlias;
    QSet<QString> m_readOnly; // upper-case aliases
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    QHash<QString, TableDef> m_defs;
    LockWaitObserver* m_observer = nullptr;
    std::uint64_t m_generation = 0;
    int m_auditSuspension = 0;
    int m_auditWriting = 0;
};

// Whether a database is kept at `path` on the storage, and removing one that a failed creation
// left (files on folders, schemas on a server).
bool databaseExists(const QString& path, const Storage& storage = Storage::current());
void removeDatabase(const QString& path, const Storage& storage = Storage::current());

// The driver for a storage (SQLite for folders, the server's for a server).
std::unique_ptr<ConnectionDriver> makeDriver(Connection& owner, const Storage& storage);

// Creates the table with the engine's own columns, its fields and its tags.
void createTable(Connection& c, const QString& alias, const TableDef& def);

// A field's column in CREATE TABLE or ADD COLUMN, typed for the connection's storage.
QString columnSql(Connection& c, const QString& alias, const FieldDef& field);

// Name of the index that stores a table's tag.
QString indexName(const QString& table, const QString& tag);

} // namespace gk::engine
