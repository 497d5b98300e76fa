/*
 * Builds the SQL for sort-key columns, their indexes and triggers, and computes the keys that are
 * NULL. repair() looks for such keys without opening a write, and only when it finds some does it
 * start a transaction and call fill() for the fields concerned. NULL is the sole sign that a key
 * is out of date, so fill() must leave a real value in each row it handles.
 */
#include "engine/NameKeys.h"

#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/SortKey.h"
#include "engine/Workspace.h"

#include <utility>
#include <vector>

namespace gk::engine::namekeys {

namespace {

// Keys are filled a batch at a time: the rows are read, then written, never both at once
// over the index being walked.
constexpr int FillBatch = 1000;

// Table t and field f give t$_sk_f.
QString triggerName(const QString& table, const QString& field)
{
    return table + u'$' + sortKeyColumn(field);
}

// The statement is cached and outlives this call, so it is reset before returning; left on a row,
// it would keep a read open.
bool hasMissing(Connection& c, const QString& alias, const QString& table, const QString& field)
{
    Statement& st = c.cached(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1")
                                 .arg(c.qualified(alias, table), quoteIdent(sortKeyColumn(field))));
    const bool missing = st.step();
    st.reset();
    return missing;
}

} // namespace

// Each tag field is looked up in the definition, which supplies its spelling and throws when the
// field is absent. A tag on Name and City, with Name ordered by name and the deletion mark on,
// indexes "_sk_Name", "City", "_del", in that order.
QString indexSql(Connection& c, const QString& alias, const QString& table, const TagDef& tag, const TableDef& def)
{
    QStringList cols;
    for (const QString& f : tag.fields) {
        const QString name = def.field(f).name;
        cols << quoteIdent(tag.isByName(name) ? sortKeyColumn(name) : name);
    }
    if (tag.withDeletionMark)
        cols << quoteIdent(QString::fromLatin1(DeletedColumn));
    return c.driver().createIndexSql(c.unquotedSchema(alias), indexName(table, tag.name), table, tag.primary,
                                     cols.join(u", "));
}

QString columnSql(const QString& field)
{
    return quoteIdent(sortKeyColumn(field)) + QStringLiteral(" TEXT");
}

QString triggerSql(Connection& c, const QString& alias, const QString& table, const QString& field)
{
    return c.driver().nameKeyTriggerSql(c.unquotedSchema(alias), triggerName(table, field), table, field,
                                        sortKeyColumn(field));
}

bool hasKeyColumn(Connection& c, const QString& alias, const QString& table, const QString& field)
{
    const QString key = sortKeyColumn(field);
    for (const ConnectionDriver::Column& column : c.driver().columns(c.unquotedSchema(alias), table))
        if (column.name.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The column comes first because the trigger refers to it.
void addKeyColumn(Connection& c, const QString& alias, const QString& table, const QString& field)
{
    if (!hasKeyColumn(c, alias, table, field))
        c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(c.qualified(alias, table), columnSql(field)));
    c.exec(triggerSql(c, alias, table, field));
}

// With `all`, the keys are first set to NULL, so the same loop then computes them afresh.
void fill(Connection& c, const QString& alias, const QString& table, const QString& field, bool all)
{
    const QString t = c.qualified(alias, table), key = quoteIdent(sortKeyColumn(field));
    if (all)
        c.exec(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(t, key));
    Statement read = c.prepare(QStringLiteral("SELECT \"_recno\", %1 FROM %2 WHERE %3 IS NULL LIMIT %4")
                                   .arg(quoteIdent(field), t, key)
                                   .arg(FillBatch));
    Statement write = c.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"_recno\" = ?").arg(t, key));
    // Rows just written no longer match IS NULL, so the same query brings the next batch without
    // an offset. 2500 rows go as 1000, 1000 and 500, and the short batch ends the loop; exactly
    // 2000 take a third, empty read. It ends because sortKey() gives "!!" even for blank text,
    // never NULL.
    for (;;) {
        std::vector<std::pair<std::int64_t, QString>> rows;
        read.reset();
        while (read.step())
            rows.emplace_back(read.columnInt(0), read.columnText(1));
        read.reset();
        for (const auto& [recno, text] : rows) {
            write.reset();
            write.bindText(1, sortKey(text));
            write.bindInt(2, recno);
            write.run();
        }
        if (rows.size() < FillBatch)
            return;
    }
}

// The search for NULL keys runs before the transaction, so a table with complete keys takes no
// write lock. fill() queries again inside it, so keys filled by another station in between are not
// written twice. Only WaitAbandoned is swallowed; other errors reach the caller.
void repair(Workspace& ws, const QString& alias, const TableDef& def)
{
    Connection& c = ws.connection();
    QStringList missing;
    for (const QString& field : def.byNameFields())
        if (hasMissing(c, alias, def.name, field))
            missing << field;
    if (missing.isEmpty() || c.isReadOnly(alias))
        return;
    try {
        ws.atomically([&] {
            ws.ensureWriting();
            for (const QString& field : missing)
                fill(c, alias, def.name, field);
            return true;
        });
    } catch (const WaitAbandoned&) {
        // The user would not wait for another station: the rows keep their place at the head
        // of the order until the next time.
    }
}

} // namespace gk::engine::namekeys
