/*
 * Reduces two forms of query explanation, SQLite's text lines and the server's JSON tree, to one
 * list of steps, so the same questions can be asked of either. The parsers fill the steps and the
 * sort flag, and the methods only search that list. An explanation that yields no steps makes them
 * all answer false.
 */
#include "engine/QueryPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace gk::engine {

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Visits the plan tree from the top down, a node before its children. Other node types, such as
// joins, add no step themselves, but their children are still read. An index read without an
// "Index Cond" counts as walked, not searched.
void readNode(const QJsonObject& node, QueryPlan& plan)
{
    const QString type = node.value(QLatin1String("Node Type")).toString();
    const QString table = node.value(QLatin1String("Alias")).toString();
    if (type == QLatin1String("Seq Scan")) {
        plan.steps << PlanStep{table, QString(), false};
    } else if (type == QLatin1String("Index Scan") || type == QLatin1String("Index Only Scan") ||
               type == QLatin1String("Bitmap Index Scan")) {
        plan.steps << PlanStep{table, node.value(QLatin1String("Index Name")).toString(),
                               node.contains(QLatin1String("Index Cond"))};
    } else if (type == QLatin1String("Sort") || type == QLatin1String("Incremental Sort")) {
        plan.sorted = true;
    }
    for (const QJsonValue& child : node.value(QLatin1String("Plans")).toArray())
        readNode(child.toObject(), plan);
}

} // namespace

bool QueryPlan::searches(const QString& index) const
{
    for (const PlanStep& s : steps)
        if (s.searched && same(s.index, index))
            return true;
    return false;
}

// Without a name, a search by record number counts too, since sqlitePlan() gives it the index name
// "rowid".
bool QueryPlan::reads(const QString& index) const
{
    for (const PlanStep& s : steps)
        if (index.isEmpty() ? !s.index.isEmpty() : same(s.index, index))
            return true;
    return false;
}

bool QueryPlan::walks() const
{
    for (const PlanStep& s : steps)
        if (!s.searched)
            return true;
    return false;
}

// Stricter than walks(): "SCAN t USING INDEX i" makes walks() true but scans() false, because an
// index is named.
bool QueryPlan::scans(const QString& table) const
{
    for (const PlanStep& s : steps)
        if (!s.searched && s.index.isEmpty() && (table.isEmpty() || same(s.table, table)))
            return true;
    return false;
}

// "SEARCH main.t USING INDEX i (a=?)" becomes table t, index i, searched.
QueryPlan sqlitePlan(const QStringList& details)
{
    // "SEARCH t USING INDEX i (a=?)", "SCAN t USING COVERING INDEX i", "SCAN t",
    // "SEARCH t USING INTEGER PRIMARY KEY (rowid=?)", "USE TEMP B-TREE FOR ORDER BY".
    static const QRegularExpression read(QStringLiteral("^(SEARCH|SCAN) (\\S+)(?: USING (?:COVERING )?INDEX (\\S+))?"));
    QueryPlan plan;
    plan.text = details.join(u'\n');
    for (const QString& d : details) {
        const auto m = read.match(d);
        if (m.hasMatch()) {
            const bool search = m.captured(1) == QLatin1String("SEARCH");
            // A search by the record number goes through the table's own key.
            const bool byRowid = search && m.captured(3).isEmpty();
            // The table as the statement names it, without its schema.
            const QString table = m.captured(2).section(u'.', -1);
            // SQLite writes "SCAN CONSTANT ROW" for a row that comes from no table, so it is no
            // step.
            if (table != QLatin1String("CONSTANT"))
                plan.steps << PlanStep{table, byRowid ? QStringLiteral("rowid") : m.captured(3), search};
        } else if (d.contains(QLatin1String("TEMP B-TREE"))) {
            // Temporary B-trees for GROUP BY or DISTINCT set the flag as well as those for ORDER
            // BY.
            plan.sorted = true;
        }
    }
    return plan;
}

// The JSON is an array with one object per statement, each holding its tree under "Plan". Text
// that doesn't parse gives an empty array, and so no steps.
QueryPlan serverPlan(const QString& json)
{
    QueryPlan plan;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    plan.text = QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    for (const QJsonValue& statement : doc.array())
        readNode(statement.toObject().value(QLatin1String("Plan")).toObject(), plan);
    return plan;
}

} // namespace gk::engine
