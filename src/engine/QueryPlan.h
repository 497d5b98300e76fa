#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace gk::engine {

// How the storage means to answer a statement, read from its own explanation (SQLite's
// EXPLAIN QUERY PLAN, the server's EXPLAIN). Tables go by the name or alias the statement
// gives them, indexes by their stored name; both are matched without regard to case.
struct PlanStep {
    QString table;
    QString index;         // empty when the table is read by itself
    bool searched = false; // rows found by a condition on the key, not by walking it all
};

struct QueryPlan {
    QList<PlanStep> steps;
    bool sorted = false; // the rows are sorted after they are read
    QString text;        // the storage's own words, for a message

    // The index is searched with a condition on its key.
    bool searches(const QString& index) const;
    // The index is read at all: searched, or walked in its order; without a name, any index.
    bool reads(const QString& index = QString()) const;
    // Some table is read whole, through no index; with a name, that table.
    bool scans(const QString& table = QString()) const;
    // Some table is read whole, through an index or not.
    bool walks() const;
};

// SQLite's EXPLAIN QUERY PLAN, one detail line each.
QueryPlan sqlitePlan(const QStringList& details);
// The server's EXPLAIN (FORMAT JSON).
QueryPlan serverPlan(const QString& json);

} // namespace gk::engine
