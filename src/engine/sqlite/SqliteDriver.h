#pragma once

#include "engine/Driver.h"
#include "engine/WriterQueue.h"

#include <QByteArray>
#include <chrono>
#include <thread>
#include <vector>

namespace gk::engine {

// The folders storage: one SQLite handle, the first database opened as SQLite's "main"
// (atomic commit across files needs a real main file) and the others attached to it.
class SqliteDriver final : public ConnectionDriver {
public:
    explicit SqliteDriver(Connection& owner);
    ~SqliteDriver() override;

    QString attach(const QString& path, const QString& alias, OpenMode mode, bool readOnly) override;
    void detach(const QString& schema) override;
    std::optional<QString> databaseProblem(const QString& path) const override;
    bool databaseExists(const QString& path) const override;
    void removeDatabase(const QString& path) override;

    void exec(const QString& sql) override;
    std::unique_ptr<StatementDriver> prepare(const QString& sql) override;
    std::int64_t lastInsertRowid() const override;
    int changes() const override;
    std::int64_t totalChanges() const override;
    QString temporarySchema() const override { return QStringLiteral("temp"); }

    bool inTransaction() const override;
    void holdRead() override;
    void releaseRead() override;
    bool readHeld() const override { return m_readHeld; }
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

    sqlite3* sqliteHandle() const override { return m_db; }

    // Turns a SQLite result code into the engine's exception with the user's message.
    [[noreturn]] void fail(int code, const QString& sql = {});
    // Called by statements after each step, so a shown wait ends when the lock is had.
    void endWait();

    QString explainSql(const QString& sql) const override { return QStringLiteral("EXPLAIN QUERY PLAN ") + sql; }
    QueryPlan readPlan(const QStringList& rows) const override { return sqlitePlan(rows); }

private:
    friend int sqliteBusyHandler(void*, int);
    int onBusy(int attempt);
    // Shows the wait (the first time) and sleeps a little before the next try; false when
    // the user abandoned it.
    bool waitBeforeRetry(int attempt);
    static std::chrono::microseconds retryPause(int attempt);
    bool sameThreadHoldsWriteOnSharedFile() const;
    // Lets go of the held reads of this thread's other connections; true when there were any.
    bool releaseOtherReadsOnThisThread();
    void requireOpen() const;

    Connection& m_owner;
    sqlite3* m_db = nullptr;
    bool m_waitShown = false;
    bool m_failWhenBusy = false;
    bool m_abandoned = false; // the last wait was given up by the user
    WriterQueue m_writers;
    bool m_readHeld = false;
    std::chrono::steady_clock::time_point m_readSince;
    std::uint64_t m_serial = 0; // tells a driver from a later one at the same address
    std::thread::id m_thread = std::this_thread::get_id();
};

class SqliteStatement final : public StatementDriver {
public:
    SqliteStatement(SqliteDriver& driver, const QString& sql);
    ~SqliteStatement() override;

    void reset() override;
    void bindInt(int index, std::int64_t v) override;
    void bindText(int index, std::string_view utf8, bool kept) override;
    void bindNull(int index) override;
    bool step() override;
    bool readOnly() const override;
    int columnCount() const override;
    QString columnName(int column) const override;
    std::int64_t columnInt(int column) const override;
    std::string_view columnUtf8(int column) const override;
    bool columnIsNull(int column) const override;
    bool columnIsInteger(int column) const override;
    QString columnDeclaredType(int column) const override;
    QString sql() const override;
    sqlite3_stmt* sqliteHandle() const override { return m_stmt; }

private:
    SqliteDriver& m_driver;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace gk::engine
