#include "schema/ViewSupport.h"
#include "schema/Views.h"

namespace gk::schema {

using engine::Connection;
using engine::Value;

namespace detail {

void ensureParameterTable(Connection& c)
{
    // Values are kept as text in their stored form, so ISO dates compare with the stored
    // dates as text; a typeless column would not do on a server.
    c.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS gk_param (name TEXT PRIMARY KEY NOT NULL, value TEXT)"));
}

} // namespace detail

namespace {

// Only a drop names the temporary schema: an unqualified drop would take a stored view or
// table of that name when the connection has none of its own yet.
QString inTempSchema(const Connection& c, const QString& name)
{
    return c.temporarySchema() + u'.' + engine::quoteIdent(name);
}

} // namespace

void dropTempView(Connection& c, const QString& name)
{
    c.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(inTempSchema(c, name)));
}

void replaceTempView(Connection& c, const QString& name, const QString& select)
{
    dropTempView(c, name);
    c.exec(QStringLiteral("CREATE TEMP VIEW %1 AS %2").arg(engine::quoteIdent(name), select));
}

void replaceTempTable(Connection& c, const QString& name, const QString& columns)
{
    c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(inTempSchema(c, name)));
    c.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(engine::quoteIdent(name), columns));
}

void setViewParameter(Connection& c, const QString& name, const Value& value)
{
    detail::ensureParameterTable(c);
    engine::Statement st = c.prepare(QStringLiteral(
        "INSERT INTO gk_param (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET value = excluded.value"));
    st.bindText(1, name);
    st.bindAny(2, value);
    st.run();
}

Value viewParameter(Connection& c, const QString& name)
{
    detail::ensureParameterTable(c);
    engine::Statement st = c.prepare(QStringLiteral("SELECT value FROM gk_param WHERE name = ?"));
    st.bindText(1, name);
    if (!st.step() || st.columnIsNull(0))
        return {};
    return Value(st.columnText(0));
}

} // namespace gk::schema
