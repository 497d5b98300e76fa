#pragma once

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "report/RowSource.h"

#include <QStringList>

namespace gk::report {

// A table or view the program names (never text from a layout or a user), the columns a
// report may see of it, and its order.
struct RowQuery {
    QString database;   // alias of a table's database; empty for a view of the connection
    QString relation;   // table or view name
    QStringList columns; // empty: every column except the engine's own
    // Columns the relation computes, whose kind no declaration tells (a view's sums).
    QList<engine::FieldDef> computed;
    QStringList order;  // ORDER BY, each column ascending
    // The order columns identify a row (they end with `_recno` or a primary key): a resumed
    // run seeks past the last row's key through the index instead of counting rows again.
    bool keyed = false;
    // Order columns that are names: a table that keeps their sort keys orders by those, in
    // Slovenian alphabetical order.
    QStringList byName = {};
    // One row per group of equal `groupBy` columns with the sums of `sums` (the second of a
    // pair is the sum's name, declared in `computed`); empty: one row per row. The condition
    // narrows the rows before they are added up; the order names group columns only.
    QStringList groupBy{};
    QList<std::pair<QString, QString>> sums{};
    // Sums of expressions the program makes over the relation's columns (a CASE by the age of
    // a due date), each with the values it binds: (name, expression), declared in `computed`.
    QList<std::pair<QString, engine::Condition>> sumsOf{};
};

// Rows of a RowQuery under a row condition, read one statement step at a time. Rows marked
// deleted are left out of tables; views leave them out themselves.
class QuerySource : public RowSource {
public:
    QuerySource(engine::Connection& connection, RowQuery query, engine::Condition condition = {});

    // The fields a query gives, read from the declared column types; throws EngineError when a
    // column has no kind the engine knows.
    static QList<engine::FieldDef> describe(engine::Connection& connection, const RowQuery& query);

    const QList<engine::FieldDef>& fields() const override { return m_fields; }
    bool next() override;
    const QList<engine::Value>& row() const override { return m_row; }
    SourcePosition position() const override { return m_position; }
    void restart(const SourcePosition& from) override;
    void pause() override;
    std::optional<std::int64_t> rowCount() override;

    // The statement a run from `from` prepares (for query-plan checks).
    QString sql(const SourcePosition& from) const;

private:
    void open();
    QString statement(const SourcePosition& from, bool ordered) const;

    engine::Connection& m_connection;
    RowQuery m_query;
    engine::Condition m_condition;
    QList<engine::FieldDef> m_fields;
    QList<int> m_keyColumns; // result columns of the order key
    QList<engine::FieldDef> m_keyFields;
    engine::Statement m_statement;
    bool m_open = false;
    bool m_ended = false;
    SourcePosition m_position;
    QList<engine::Value> m_row;
};

} // namespace gk::report
