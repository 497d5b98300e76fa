/*
 * Turns a RowQuery and a row condition into one SELECT and steps through its result, keeping after
 * each row a position to go on from. The constructor settles the fields and where the order key
 * sits in the result; statement() builds the text on that basis, open() prepares it and binds its
 * values. m_position ties the calls together: next() advances it, pause() drops the statement but
 * keeps it, restart() replaces it, and the following next() prepares a statement that goes on from
 * there.
 */
#include "report/QuerySource.h"

#include "engine/Error.h"
#include "engine/NameKeys.h"

#include <limits>

namespace gk::report {

using engine::FieldDef;
using engine::Value;
using engine::quoteIdent;

namespace {

QString fromClause(engine::Connection& c, const RowQuery& query)
{
    return query.database.isEmpty() ? quoteIdent(query.relation) : c.qualified(query.database, query.relation);
}

// A key column as stored, so binding it back compares exactly what the index holds.
Value rawValue(const engine::Statement& st, int column)
{
    // Scale 0 keeps the stored integer unscaled, where next() gives the same cell its field's
    // scale.
    if (st.columnIsInteger(column))
        return engine::Decimal(st.columnInt(column), 0);
    if (st.columnIsNull(column))
        return {};
    return st.columnText(column);
}

// The select list: the columns, or the group columns and their sums.
QStringList selected(const RowQuery& query)
{
    QStringList cols;
    // Group columns take the place of the plain ones. With neither and no sums the list stays
    // empty, which describe() turns into * and statement() into the names of the fields.
    for (const QString& c : query.groupBy.isEmpty() ? query.columns : query.groupBy)
        cols << quoteIdent(c);
    for (const auto& [column, name] : query.sums)
        cols << QStringLiteral("SUM(%1) AS %2").arg(quoteIdent(column), quoteIdent(name));
    // The expression goes in as it is, with its own ? marks. They stand before those of the
    // condition, so open() binds them first.
    for (const auto& [name, expression] : query.sumsOf)
        cols << QStringLiteral("SUM(%1) AS %2").arg(expression.sql, quoteIdent(name));
    return cols;
}

// " GROUP BY ..." when the query sums groups, else nothing.
QString groupClause(const RowQuery& query)
{
    QStringList group;
    for (const QString& g : query.groupBy)
        group << quoteIdent(g);
    return group.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + group.join(u", ");
}

} // namespace

QList<FieldDef> QuerySource::describe(engine::Connection& connection, const RowQuery& query)
{
    const QStringList cols = selected(query);
    // Grouped like the rows it describes: a server takes no sum beside a column not grouped by.
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 LIMIT 0")
                            .arg(cols.isEmpty() ? QStringLiteral("*") : cols.join(u", "), fromClause(connection, query),
                                 groupClause(query));
    // Prepared but not stepped: names and declared types are known without reading a row, so no
    // value is bound here.
    engine::Statement st = connection.prepare(sql);
    QList<FieldDef> fields;
    for (int i = 0; i < st.columnCount(); ++i) {
        const QString name = st.columnName(i);
        if (query.columns.isEmpty() && engine::isEngineColumn(name))
            continue;
        FieldDef f;
        const QString declared = st.columnDeclaredType(i);
        if (!declared.isEmpty() && FieldDef::fromSqlType(name, declared, &f)) {
            fields << f;
            continue;
        }
        const auto computed = std::find_if(query.computed.begin(), query.computed.end(),
                                           [&](const FieldDef& c) { return c.name == name; });
        if (computed == query.computed.end())
            throw engine::EngineError(QStringLiteral("Stolpec %1 v %2 nima znane vrste.").arg(name, query.relation));
        fields << *computed;
    }
    return fields;
}

QuerySource::QuerySource(engine::Connection& connection, RowQuery query, engine::Condition condition)
    : m_connection(connection), m_query(std::move(query)), m_condition(std::move(condition)),
      m_fields(describe(connection, m_query))
{
    // Sort key names replace the plain ones before the key columns are looked up below, so ORDER
    // BY, the seek and the saved key all use the same column.
    if (!m_query.database.isEmpty())
        for (QString& o : m_query.order)
            if (m_query.byName.contains(o, Qt::CaseInsensitive)
                && engine::namekeys::hasKeyColumn(connection, m_query.database, m_query.relation, o))
                o = engine::sortKeyColumn(o);
    // An order column among the fields is read from its place there; the others are numbered after
    // the fields, in the order statement() appends them. With fields a, b and order b, _recno the
    // key columns are 1 and 2.
    int extra = static_cast<int>(m_fields.size());
    for (const QString& o : m_query.order) {
        int at = -1;
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name == o)
                at = i;
        m_keyColumns << (at >= 0 ? at : extra++);
    }
}

QString QuerySource::sql(const SourcePosition& from) const
{
    return statement(from, true);
}

std::optional<std::int64_t> QuerySource::rowCount()
{
    engine::Statement count =
        m_connection.prepare(QStringLiteral("SELECT count(*) FROM (%1) AS q").arg(statement({}, false)));
    int index = 1;
    for (const Value& p : m_condition.params)
        count.bindAny(index++, p);
    return count.step() ? count.columnInt(0) : 0;
}

QString QuerySource::statement(const SourcePosition& from, bool ordered) const
{
    QStringList select = selected(m_query);
    if (select.isEmpty())
        for (const FieldDef& f : m_fields)
            select << quoteIdent(f.name);
    QStringList order;
    for (int i = 0; i < m_query.order.size(); ++i) {
        order << quoteIdent(m_query.order[i]);
        // Selected only so that next() can read it for the key; it lies past the fields and does
        // not show in row().
        if (m_keyColumns[i] >= m_fields.size())
            select << quoteIdent(m_query.order[i]);
    }
    QStringList where;
    if (!m_query.database.isEmpty())
        where << QStringLiteral("\"_del\" = 0");
    if (!m_condition.isEmpty())
        where << u'(' + m_condition.sql + u')';
    // Seeking needs a key with a value for each order column; otherwise the rows already read are
    // skipped by OFFSET. The comparison goes column by column, like the ascending order: after (5,
    // 12) come (5, 13) and (6, 1), but not (5, 11).
    const bool seek = m_query.keyed && from.rows > 0 && from.key.size() == m_query.order.size();
    if (seek) {
        const QString marks = QStringList(QList<QString>(order.size(), QStringLiteral("?"))).join(u", ");
        where << (order.size() == 1 ? QStringLiteral("%1 > ?").arg(order[0])
                                    : QStringLiteral("(%1) > (%2)").arg(order.join(u", "), marks));
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(u", "), fromClause(m_connection, m_query));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += groupClause(m_query);
    if (ordered && !order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(u", ");
    // No limit but the largest: SQLite takes no OFFSET without a LIMIT, a server no negative one.
    if (!seek && from.rows > 0)
        sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::numeric_limits<std::int64_t>::max()).arg(from.rows);
    return sql;
}

void QuerySource::open()
{
    // Values are bound by number in the order their marks stand in the text: the sums in the
    // select list, the condition, then the key.
    m_statement = m_connection.prepare(sql(m_position));
    int index = 1;
    for (const auto& sum : m_query.sumsOf)
        for (const Value& p : sum.second.params)
            m_statement.bindAny(index++, p);
    for (const Value& p : m_condition.params)
        m_statement.bindAny(index++, p);
    // The same test as in statement(), since only a seek has marks for the key; change both
    // together.
    if (m_query.keyed && m_position.rows > 0 && m_position.key.size() == m_query.order.size())
        for (const Value& k : m_position.key)
            m_statement.bindAny(index++, k);
    m_open = true;
}

bool QuerySource::next()
{
    if (m_ended)
        return false;
    if (!m_open)
        open();
    if (!m_statement.step()) {
        // Stays set until restart(), even after pause(), so a finished source is not read again.
        m_ended = true;
        m_statement = engine::Statement();
        return false;
    }
    const engine::Statement& st = m_statement;
    m_row.resize(m_fields.size());
    // Each cell is asked first for what its field stores (a text, an integer), which answers
    // most cells in one look; a NULL or anything else goes the general way.
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef& f = m_fields[i];
        Value& cell = m_row[i];
        if (f.type == engine::FieldType::Char || f.type == engine::FieldType::Memo) {
            if (const std::string_view text = st.columnUtf8(i); text.data()) {
                cell.setUtf8(text); // into the room of the last row's text
                continue;
            }
        } else if (f.type == engine::FieldType::Numeric && st.columnIsInteger(i)) {
            cell = engine::Decimal(st.columnInt(i), f.scale);
            continue;
        }
        cell = st.columnIsNull(i) ? Value() : st.column(i, f);
    }
    // Key and count are saved together: after 40 rows a keyed run resumes past the 40th key,
    // another one with OFFSET 40. After restart() the count goes on from the given position,
    // because OFFSET counts from the query's start.
    m_position.key.resize(m_keyColumns.size());
    for (int i = 0; i < m_keyColumns.size(); ++i)
        m_position.key[i] = rawValue(st, m_keyColumns[i]);
    ++m_position.rows;
    return true;
}

void QuerySource::restart(const SourcePosition& from)
{
    m_statement = engine::Statement();
    m_open = false;
    m_ended = false;
    m_position = from;
}

void QuerySource::pause()
{
    if (m_open) {
        m_statement = engine::Statement();
        m_open = false;
    }
}

} // namespace gk::report
