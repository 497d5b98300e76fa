#pragma once

#include "engine/QueryPlan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gk::engine {

class Connection;

// How attach() treats the file: opening never creates a database, so a file that has gone
// is reported instead of being replaced by an empty one. Only the creation of an
// installation, a business year or a free table asks for Create. ReadOnly opens for viewing
// (an archived year); a file or folder the user may not write is opened so by itself.
enum class OpenMode { Existing, Create, ReadOnly };

// A database server an installation keeps its data on. The password is asked at login and
// lives only in memory.
struct ServerAddress {
    QString host; // a host name, or the folder of the server's Unix socket
    int port = 5432;
    QString database;
    QString user;
    QString password;
    bool operator==(const ServerAddress&) const = default;
};

// Where the databases of new connections live: files in folders (the default, shared by the
// workstations through the network drive) or one database on a server.
struct Storage {
    enum class Kind { Folders, Server };
    Kind kind = Kind::Folders;
    ServerAddress server;

    static Storage folders() { return {}; }
    static Storage onServer(const ServerAddress& address) { return {Kind::Server, address}; }
    bool isServer() const { return kind == Kind::Server; }

    // What a connection made without naming its storage uses: set once by the start-up (the
    // installation's choice and the password given at login), and by the test runner.
    static const Storage& current();
    static void setCurrent(const Storage& storage);
};

// One prepared statement of a driver. Parameters are 1-based, columns 0-based; the
// Statement in front of it does the typing of values (Value, FieldDef).
class StatementDriver {
public:
    virtual ~StatementDriver() = default;
    // Back before the first step, with every parameter unbound.
    virtual void reset() = 0;
    virtual void bindInt(int index, std::int64_t v) = 0;
    // `kept`: the bytes stay alive and unchanged until the next reset, so need not be copied.
    virtual void bindText(int index, std::string_view utf8, bool kept) = 0;
    virtual void bindNull(int index) = 0;
    // True while a row is available; throws SqlError (or DuplicateKeyError) on failure.
    virtual bool step() = 0;
    // True when the statement cannot write (a read may keep a held read transaction).
    virtual bool readOnly() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual std::int64_t columnInt(int column) const = 0;
    // Valid until the next step or reset.
    virtual std::string_view columnUtf8(int column) const = 0;
    virtual bool columnIsNull(int column) const = 0;
    // True when the column holds an integer (not text that looks like one).
    virtual bool columnIsInteger(int column) const = 0;
    // The declared type of the table column a result column comes straight from (as
    // ConnectionDriver::columns gives it), empty for an expression.
    virtual QString columnDeclaredType(int column) const = 0;
    virtual QString sql() const = 0;
    // The SQLite statement behind it, for the few bulk paths that read SQLite's own bytes;
    // null on any other storage.
    virtual sqlite3_stmt* sqliteHandle() const { return nullptr; }
};

// One session with a storage: the databases attached under their schema names, the
// transaction state, and the catalogue. The Connection in front of it owns the aliases, the
// statement cache and the table definitions.
class ConnectionDriver {
public:
    virtual ~ConnectionDriver() = default;

    // Opens the database kept at `path` (a file, or its place on the server) and returns the
    // schema name SQL qualifies its tables with, unquoted.
    virtual QString attach(const QString& path, const QString& alias, OpenMode mode, bool readOnly) = 0;
    virtual void detach(const QString& schema) = 0;
    // A path's database exists (for a file: it is there and is a database). Problems are
    // returned as the message a user reads.
    virtual std::optional<QString> databaseProblem(const QString& path) const = 0;
    // Something is kept at `path` (a creation must not go over it).
    virtual bool databaseExists(const QString& path) const = 0;
    // Removes what a failed creation left at `path`; nothing else may have it attached.
    virtual void removeDatabase(const QString& path) = 0;

    virtual void exec(const QString& sql) = 0;
    virtual std::unique_ptr<StatementDriver> prepare(const QString& sql) = 0;
    virtual std::int64_t lastInsertRowid() const = 0;
    virtual int changes() const = 0;
    // Rows changed by every statement since the session began, triggers' included.
    virtual std::int64_t totalChanges() const = 0;
    // The schema a connection's temporary tables and views live in.
    virtual QString temporarySchema() const = 0;

    // The transaction protocol of Connection (see there).
    virtual bool inTransaction() const = 0;
    virtual void holdRead() = 0;
    virtual void releaseRead() = 0;
    virtual bool readHeld() const = 0;
    virtual void beginWriteTransaction() = 0;

    // The catalogue. Table names are matched without regard to case.
    virtual std::optional<QString> storedTableName(const QString& schema, const QString& table) = 0; // tables and views
    virtual QStringList tables(const QString& schema) = 0;
    struct Column {
        QString name;
        QString type;
        QString defaultSql;
    };
    virtual QList<Column> columns(const QString& schema, const QString& table) = 0;
    struct Index {
        QString name;
        bool unique = false;
        QStringList columns;
    };
    // Oldest first.
    virtual QList<Index> indexes(const QString& schema, const QString& table) = 0;

    // Structure statements, whose forms differ between storages. Names come unquoted.
    // The engine's record-number column, numbered by the storage when an insert leaves it out.
    virtual QString recnoColumnSql() const = 0;
    // The storage's column type for a field's declared type (CHAR(n), DECIMAL_INT(p,s),
    // DATE_TEXT, BOOL_INT, MEMO_TEXT); columns() gives the declared type back.
    virtual QString columnTypeSql(const QString& schema, const QString& declaredType) = 0;
    // `columns`: quoted and comma-separated, in the tag's order.
    virtual QString createIndexSql(const QString& schema, const QString& index, const QString& table, bool unique,
                                   const QString& columns) const = 0;
    virtual QString dropIndexSql(const QString& schema, const QString& index) const = 0;
    // After `field` of a row changes while its name key does not, the key is emptied, so the
    // engine fills it anew (other programs writing the files know nothing of the keys).
    virtual QString nameKeyTriggerSql(const QString& schema, const QString& trigger, const QString& table,
                                      const QString& field, const QString& keyColumn) const = 0;

    // How the storage explains a statement: the explaining statement, and its rows read back
    // (the last column of each). While `checking`, the storage may steer its planner so that
    // a tiny table of a test is planned as a full one would be.
    virtual QString explainSql(const QString& sql) const = 0;
    virtual QueryPlan readPlan(const QStringList& rows) const = 0;
    virtual void planChecking(bool /*checking*/) {}
    // Whether a range on a row of values, (a, b) > (?, ?), is read from an index on (a, b) as
    // one range: then a cursor's step is one question rather than one per key component.
    virtual bool rangesOverRowValues() const { return false; }
    // Rows a cursor's step may read past the one it asks for, where every question is a round
    // trip (such a storage answers row-value ranges): a grid's page then costs a few questions.
    virtual int readAhead() const { return 0; }
    // Sends several bound reads together and keeps their rows, so that stepping each then asks
    // nothing more: one round trip where each would be one. A storage that gains nothing by it
    // leaves them to be read when they are stepped.
    virtual void readTogether(const std::vector<StatementDriver*>& reads) { (void)reads; }
    // Values of the session that the storage's own triggers read (the audit trail's, on a
    // server): asked for before every write and handed to the storage when they changed. A
    // storage whose triggers call back into the program needs none.
    using SessionValues = std::function<std::vector<std::pair<std::string, std::string>>()>;
    virtual void setSessionValues(SessionValues values) { (void)values; }

    // The SQLite handle behind it, for SQLite's own features (backup API, functions); null on
    // any other storage.
    virtual sqlite3* sqliteHandle() const { return nullptr; }
};

} // namespace gk::engine
