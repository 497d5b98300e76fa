// The catalogue and the structure statements of the server's storage.
#include "engine/Error.h"
#include "engine/Field.h"
#include "engine/server/PgDriver.h"
#include "engine/server/PgStatement.h"
#include "engine/server/SqlTranslation.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <algorithm>

namespace gk::engine::server {

namespace {

// The folded form that the server stores, so a name in any mix of case finds the same schema or
// table.
std::string quoted(const QString& name)
{
    return foldedIdentifier(name.toStdString());
}

// A stored (lower-case) name as the program spelt it.
std::string spelt(const QString& schema, const std::string& expression)
{
    // A name without a row in the names table comes back as it is stored, through the coalesce.
    // The expression is pasted into the SQL twice, so it must be SQL such as a column reference,
    // not a value from outside.
    return "coalesce((SELECT spelling FROM " + quoted(schema) + "." + NamesTable + " WHERE folded = " + expression +
           "), " + expression + ")";
}

// A NULL reads as an empty string here, its length being 0; where the difference matters the
// caller asks PQgetisnull first.
QString text(const pg_result* r, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

// A default as the engine declared it: the server adds a cast ('  '::"char(2)").
QString declaredDefault(const QString& stored)
{
    // Takes a quoted string or a plain number, with or without parentheses and a cast: '
    // '::"char(2)" gives '  ' with its quotes, and (-5)::bigint gives -5. Anything else, such as a
    // function call, does not match and is returned whole.
    static const QRegularExpression cast(QStringLiteral("^\\(?('(?:[^']|'')*'|-?[0-9]+(?:\\.[0-9]+)?)\\)?(::.*)?$"));
    const auto m = cast.match(stored);
    return m.hasMatch() ? m.captured(1) : stored;
}

// The engine's declared type, kept as the name of a domain over the server's type.
struct DeclaredType {
    QString domain;   // the domain's name (folded)
    QString baseType; // what the server stores
};

// The domain's name carries the whole declaration, because the base type loses part of it:
// "Decimal_Int(10, 2)" becomes the domain decimal_int(10,2) over bigint, and the 10 and 2 survive
// only in the name. columns() and declaredTypeOf() get the declaration back by putting that name
// in upper case, so the two directions must stay in step.
std::optional<DeclaredType> declaredType(const QString& declared)
{
    static const QRegularExpression charRe(QStringLiteral("^CHAR\\(([0-9]+)\\)$"));
    static const QRegularExpression numRe(QStringLiteral("^DECIMAL_INT\\(([0-9]+),([0-9]+)\\)$"));
    const QString t = declared.trimmed().toUpper().remove(u' ');
    if (const auto m = charRe.match(t); m.hasMatch())
        return DeclaredType{t.toLower(), QStringLiteral("varchar(%1)").arg(m.captured(1))};
    if (numRe.match(t).hasMatch())
        return DeclaredType{t.toLower(), QStringLiteral("bigint")};
    if (t == QLatin1String("DATE_TEXT") || t == QLatin1String("MEMO_TEXT"))
        return DeclaredType{t.toLower(), QStringLiteral("text")};
    if (t == QLatin1String("BOOL_INT"))
        return DeclaredType{t.toLower(), QStringLiteral("integer")};
    return std::nullopt;
}

// The type an engine column of a built-in type reads as on the folders' storage.
QString builtinTypeName(const QString& type)
{
    // These are the spellings of format_type, which writes out the length: character varying(20)
    // is caught by its beginning and reads as TEXT, while numeric(10,2) falls through to
    // NUMERIC(10,2).
    if (type == QLatin1String("bigint") || type == QLatin1String("integer") || type == QLatin1String("smallint"))
        return QStringLiteral("INTEGER");
    if (type == QLatin1String("text") || type.startsWith(QLatin1String("character varying")))
        return QStringLiteral("TEXT");
    return type.toUpper();
}

} // namespace

// Finds views and materialized views as well as tables, unlike tables(). Only the table's name is
// lowered here; the schema must come as the server stores it, as schemaForPath() makes it.
std::optional<QString> PgDriver::storedTableName(const QString& schema, const QString& table)
{
    // Asked at many a step (a save asks whether a table is there): prepared once a session, not
    // parsed and planned at every question.
    PgStatement st(*this, QString::fromStdString("SELECT " + spelt(schema, "c.relname::text") +
                                                 " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                 "WHERE n.nspname = ? AND c.relname = ? "
                                                 "AND c.relkind IN ('r', 'v', 'p', 'm')"));
    const QByteArray s = schema.toUtf8(), t = table.toLower().toUtf8();
    st.bindText(1, std::string_view(s.constData(), std::size_t(s.size())), true);
    st.bindText(2, std::string_view(t.constData(), std::size_t(t.size())), true);
    if (!st.step())
        return std::nullopt;
    const std::string_view name = st.columnUtf8(0);
    // The column is only a view of the text, so it is copied into a string before the statement is
    // reset.
    const QString spelling = QString::fromUtf8(name.data(), qsizetype(name.size()));
    st.reset();
    return spelling;
}

QStringList PgDriver::tables(const QString& schema)
{
    // Reads to the end whatever statement is still streaming, since the session can carry only one
    // such query at a time.
    claim(nullptr);
    const std::string s = schema.toStdString();
    const char* values[] = {s.c_str()};
    const Result r = session().execParams(
        "SELECT " + spelt(schema, "c.relname::text") +
            " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND c.relname <> '" + NamesTable + "'",
        1, values);
    QStringList names;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        names << text(r.get(), i, 0);
    // Sorted here because the order is that of the spelt names, byte by byte: "Zaloga" comes
    // before "artikli", as Z is 0x5A and a is 0x61.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

// A table that does not exist gives an empty list and no error, because to_regclass returns NULL
// for it. System columns have numbers below 1 and dropped ones keep their row in pg_attribute, so
// the query leaves out both.
QList<ConnectionDriver::Column> PgDriver::columns(const QString& schema, const QString& table)
{
    claim(nullptr);
    const std::string qualified = quoted(schema) + "." + quoted(table);
    const char* values[] = {qualified.c_str()};
    const Result r = session().execParams(
        "SELECT " + spelt(schema, "a.attname::text") + ", t.typtype = 'd', t.typname, format_type(a.atttypid, a.atttypmod), "
            "pg_get_expr(d.adbin, d.adrelid) FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
            "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        1, values);
    QList<Column> columns;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        Column c;
        c.name = text(r.get(), i, 0);
        const bool domain = PQgetvalue(r.get(), i, 1)[0] == 't';
        c.type = domain ? QString::fromUtf8(PQgetvalue(r.get(), i, 2)).toUpper()
                        : builtinTypeName(QString::fromUtf8(PQgetvalue(r.get(), i, 3)));
        if (!PQgetisnull(r.get(), i, 4))
            c.defaultSql = declaredDefault(QString::fromUtf8(PQgetvalue(r.get(), i, 4)));
        columns << c;
    }
    return columns;
}

// The primary key's index is left out, and a missing table gives an empty list. An expression in
// an index has the column number 0, which matches no column, so it does not appear among the
// columns.
QList<ConnectionDriver::Index> PgDriver::indexes(const QString& schema, const QString& table)
{
    claim(nullptr);
    const std::string qualified = quoted(schema) + "." + quoted(table);
    const char* values[] = {qualified.c_str()};
    // Oldest first: an index's oid grows with its creation.
    const Result r = session().execParams(
        "SELECT " + spelt(schema, "ic.relname::text") + ", x.indisunique, (SELECT string_agg(" +
            spelt(schema, "a.attname::text") + ", ',' ORDER BY k.ord) "
            "FROM unnest(x.indkey) WITH ORDINALITY k(attnum, ord) JOIN pg_attribute a "
            "ON a.attrelid = x.indrelid AND a.attnum = k.attnum) "
            "FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid "
            "WHERE x.indrelid = to_regclass($1) AND NOT x.indisprimary ORDER BY ic.oid",
        1, values);
    QList<Index> list;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        Index index;
        index.name = text(r.get(), i, 0);
        index.unique = PQgetvalue(r.get(), i, 1)[0] == 't';
        // The names arrive in key order, joined by commas. A plain index on code and _recno is
        // reported as code alone; one on _recno alone keeps it, as does a unique index.
        for (const QString& column : text(r.get(), i, 2).split(u',', Qt::SkipEmptyParts))
            index.columns << column;
        // The record number that ends a tag's index is the storage's, not a field of the tag.
        if (!index.unique && index.columns.size() > 1 && index.columns.constLast() == QLatin1String("_recno"))
            index.columns.removeLast();
        list << index;
    }
    return list;
}

QString PgDriver::declaredTypeOf(unsigned tableOid, int column)
{
    // The table's oid sits above the low 16 bits, which hold the column number: table 16385,
    // column 3 gives 16385 * 65536 + 3 = 1073807363.
    const quint64 key = (quint64(tableOid) << 16) | quint64(column & 0xffff);
    if (auto it = m_declaredTypes.constFind(key); it != m_declaredTypes.constEnd())
        return *it;
    // Claimed only when the answer is not yet known, so a remembered type does not cut into a
    // statement that is streaming.
    claim(nullptr);
    const std::string oid = std::to_string(tableOid), number = std::to_string(column);
    const char* values[] = {oid.c_str(), number.c_str()};
    const Result r = session().execParams("SELECT t.typname FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                                          "WHERE a.attrelid = $1::oid AND a.attnum = $2::int AND t.typtype = 'd'",
                                          2, values);
    const QString type = PQntuples(r.get()) ? text(r.get(), 0, 0).toUpper() : QString();
    // An empty answer, for a column that is not of a domain type, is kept too and not asked again.
    // structureChanged() empties the map, as a structure statement may change the types.
    m_declaredTypes.insert(key, type);
    return type;
}

// withRecnoNumbering() recognises a new table by this very text straight after the opening
// parenthesis. If the wording changes here alone, or another column comes first, the table gets no
// numbering trigger.
QString PgDriver::recnoColumnSql() const
{
    // Numbered by the trigger that the creation of the table adds (see withRecnoNumbering).
    return QStringLiteral("\"_recno\" bigint PRIMARY KEY");
}

// Not only builds text: the first use of a type in a schema creates its domain there, so the name
// returned can go straight into a CREATE or ALTER TABLE. An unknown type throws before the server
// is asked.
QString PgDriver::columnTypeSql(const QString& schema, const QString& declared)
{
    const std::optional<DeclaredType> type = declaredType(declared);
    if (!type)
        throw EngineError(QStringLiteral("Vrsta stolpca %1 ni znana.").arg(declared));
    claim(nullptr);
    const std::string s = schema.toStdString(), d = type->domain.toStdString();
    const char* values[] = {s.c_str(), d.c_str()};
    // Asked each time and not remembered, because a rollback also takes away a domain created
    // inside the transaction.
    const Result r = session().execParams("SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                                          "WHERE n.nspname = $1 AND t.typname = $2",
                                          2, values);
    const QString name = QString::fromStdString(quoted(schema) + "." + quoted(type->domain));
    if (PQntuples(r.get()) == 0)
        exec(QStringLiteral("CREATE DOMAIN %1 AS %2").arg(name, type->baseType));
    return name;
}

// The record number added here is what indexes() takes off again, so the two must change together.
// The index's name has no schema because the server puts an index in its table's schema.
QString PgDriver::createIndexSql(const QString& schema, const QString& index, const QString& table, bool unique,
                                 const QString& columns) const
{
    // SQLite ends every index with the rowid: a tag's order is its fields and then the record
    // number, which the cursors step along. A unique tag's fields alone decide its order.
    return QStringLiteral("CREATE %1INDEX %2 ON %3.%4 (%5%6);")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoteIdent(index),
             quoteIdent(schema), quoteIdent(table), columns,
             unique ? QString() : QStringLiteral(", \"_recno\""));
}

QString PgDriver::dropIndexSql(const QString& schema, const QString& index) const
{
    // Here the schema is needed, or the server would look for the index along the search path.
    return QStringLiteral("DROP INDEX IF EXISTS %1.%2;")
        .arg(quoteIdent(schema), quoteIdent(index));
}

QString PgDriver::nameKeyTriggerSql(const QString& schema, const QString& trigger, const QString& table,
                                    const QString& field, const QString& keyColumn) const
{
    // Empties the key before the row is stored, which is what the folders' trigger does after.
    const QString s = quoteIdent(schema), t = quoteIdent(trigger),
                  f = quoteIdent(field), k = quoteIdent(keyColumn),
                  on = s + u'.' + quoteIdent(table);
    // The function comes first because the trigger refers to it. Changing the name from 'Ana' to
    // 'Eva' with the key untouched stores a NULL key; an update that also gives a different key
    // keeps that key. IS DISTINCT FROM counts a change from or to NULL, where <> would yield NULL
    // and the trigger would not fire.
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1.%2() RETURNS trigger LANGUAGE plpgsql AS $gk$ BEGIN "
                          "NEW.%4 := NULL; RETURN NEW; END $gk$; "
                          "CREATE OR REPLACE TRIGGER %2 BEFORE UPDATE OF %3 ON %5 FOR EACH ROW "
                          "WHEN (NEW.%3 IS DISTINCT FROM OLD.%3 AND NEW.%4 IS NOT DISTINCT FROM OLD.%4) "
                          "EXECUTE FUNCTION %1.%2();")
        .arg(s, t, f, k, on);
}

} // namespace gk::engine::server
