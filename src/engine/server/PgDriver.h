#pragma once

#include "engine/Driver.h"
#include "engine/server/PgSession.h"
#include "engine/server/PreparedCache.h"

#include <QHash>
#include <QMap>
#include <functional>
#include <thread>
#include <vector>
#include <string>

namespace gk::engine::server {

class PgStatement;
struct TranslatedSql;

// The first word of a statement, upper-cased.
QString firstWord(const std::string& sql);
// True for a word that begins a statement changing structure (CREATE, ALTER, DROP).
bool isStructureWord(const QString& word);

// The table of each schema that keeps the spelling of the names the program gave.
inline constexpr const char* NamesTable = "gk_names";

// The engine's storage on a PostgreSQL server: one server database holds an installation,
// each of its databases (a path to the engine) is a schema. Writers of a database are
// serialized as SQLite serializes them, by a lock per schema held to the end of the
// transaction, so that numbering by max + 1 stays exact.
class PgDriver final : public ConnectionDriver {
public:
    PgDriver(Connection& owner, const ServerAddress& address);
    ~PgDriver() override;

    QString attach(const QString& path, const QString& alias, OpenMode mode, bool readOnly) override;
    void detach(const QString& schema) override;
    std::optional<QString> databaseProblem(const QString& path) const override;
    bool databaseExists(const QString& path) const override { return !databaseProblem(path); }
    void removeDatabase(const QString& path) override;

    void exec(const QString& sql) override;
    std::unique_ptr<StatementDriver> prepare(const QString& sql) override;
    std::int64_t lastInsertRowid() const override;
    int changes() const override { return m_changes; }
    // The rows the statements reported; the server does not tell those its triggers changed.
    std::int64_t totalChanges() const override { return m_totalChanges; }
    QString temporarySchema() const override { return QStringLiteral("pg_temp"); }

    bool inTransaction() const override;
    void holdRead() override {}
    void releaseRead() override {}
    bool readHeld() const override { return false; }
    void beginWriteTransaction() override;

    std::optional<QString> storedTableName(const QString& schema, const QString& table) override;
    QStringList tables(const QString& schema) override;
    QList<Column> columns(const QString& schema, const QString& table) override;
    QList<Index> indexes(const QString& schema, const QString& table) override;

    QString recnoColumnSql() const override;
    QString columnTypeSql(const QString& schema, const QString& declaredType) override;
    QString createIndexSql(const QString& schema, const QString& index, const QString& table, bool unique,
                           const QString& columns) const override;
    QString dropIndexSql(const QString& schema, const QString& index) const override;
    QString nameKeyTriggerSql(const QString& schema, const QString& trigger, const QString& table,
                              const QString& field, const QString& keyColumn) const override;
    void setSessionValues(SessionValues values) override { m_sessionValues = std::move(values); }

    // The schema a path's database is kept in on the server.
    static QString schemaForPath(const QString& path);
    // The key of a schema's writer lock (a transaction-level advisory lock).
    static std::int64_t writerKey(const QString& schema);

    // The declared type of a table's column (by the server's numbers), empty for others.
    QString declaredTypeOf(unsigned tableOid, int column);

    // For the statements.
    PgSession& session() { return m_session; }
    // Makes the session free for `self` (another statement's streaming rows are read ahead).
    void claim(PgStatement* self);
    void streaming(PgStatement* self) { m_streaming = self; }
    void forget(PgStatement* self);
    std::string nextStatementName();
    // The statements prepared on this session, kept by their text.
    PreparedCache& prepared() { return m_prepared; }
    // A statement no longer uses `name`, prepared for `sql`.
    void letGo(const std::string& sql, const std::string& name);
    // A structure statement ran: what was read of the structure is read anew.
    void structureChanged();
    // Refuses a write that names a schema opened for reading.
    void checkWritable(const std::string& translatedSql) const;
    // A write runs in a caller's transaction behind a savepoint of its own, so that its failure
    // takes back only the statement (as on SQLite); outside one it is a transaction of its own
    // holding the writer locks. `run` does the statement; its result tells the changes.
    void write(const std::function<Result()>& run, bool isInsert);
    // The same for one statement that `send` queues on the session (PQsendQueryPrepared):
    // its savepoint, the statement, the new record number and an own transaction's commit go
    // to the server together, in one round trip. Returns the statement's result.
    Result writePipelined(const std::function<int()>& send, const std::string& sql, bool isInsert);
    // Statement-level bookkeeping after a command ran.
    void noteDone(const pg_result* r, bool isInsert);

    QString explainSql(const QString& sql) const override { return QStringLiteral("EXPLAIN (FORMAT JSON) ") + sql; }
    QueryPlan readPlan(const QStringList& rows) const override { return serverPlan(rows.join(QString())); }
    void planChecking(bool checking) override;
    bool rangesOverRowValues() const override { return true; }
    int readAhead() const override { return 64; }
    void readTogether(const std::vector<StatementDriver*>& reads) override;

private:
    void commitOwn();
    void releaseStatementSavepoint();
    void enrol();
    void leave();
    bool holdsWriterLockOf(const PgDriver& other) const;
    // Another window of this thread writes one of our databases: waiting would never end.
    bool sameThreadWritesHere() const;
    std::string withRecnoNumbering(const std::string& translated) const;
    std::string spellingsSql(const TranslatedSql& t) const;
    // Prepared statements no longer used; they are let go on the server a batch at a time.
    void deallocate(std::vector<std::string> names);
    // A schema opened for writing gets what the driver keeps in it: the names table, and the
    // numbering of a statement for tables an older program numbered, asked in one question.
    void prepareSchema(const QString& schema);
    // Unqualified names are looked for in the attached schemas in their order, as SQLite looks
    // through its attached databases.
    void setSearchPath();
    // Inside the write's transaction: the session values that changed since they were last set.
    void applySessionValues();

    Connection& m_owner;
    PgSession m_session;
    QMap<QString, bool> m_attached; // schema -> opened for reading only
    QStringList m_searchOrder;      // the schemas in the order they were attached
    PgStatement* m_streaming = nullptr;
    std::uint64_t m_statements = 0;
    PreparedCache m_prepared;
    std::vector<std::string> m_unused; // prepared statements to let go
    int m_changes = 0;
    std::int64_t m_totalChanges = 0;
    mutable bool m_insertSinceRowid = false;
    mutable std::int64_t m_lastRowid = 0;
    bool m_statementSavepoint = false; // "gk_stmt" stands in the caller's transaction
    QHash<quint64, QString> m_declaredTypes; // table oid << 16 | column -> declared type
    bool m_writerLocksHeld = false; // taken by beginWriteTransaction, until the transaction ends
    std::thread::id m_writerThread; // the thread that took them
    bool m_transactionWhileBusy = false; // whether a streaming read runs inside a transaction
    SessionValues m_sessionValues;
    // As the server holds them; emptied by any rollback, which may have taken them back.
    std::vector<std::pair<std::string, std::string>> m_appliedValues;
};

} // namespace gk::engine::server
