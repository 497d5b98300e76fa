#include "schema/ViewSupport.h"
#include "schema/Views.h"

namespace gk::schema {

using engine::Connection;
using engine::Value;

namespace detail {

void ensureParameterTable(Connection& c)
{
    // No declared type on `value`: what is bound is kept as bound, so ISO date text stays
    // text and compares with the stored dates as text.
    c.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS gk_param (name TEXT PRIMARY KEY NOT NULL, value)"));
}

void replaceTempView(Connection& c, const QString& name, const QString& select)
{
    const QString view = QStringLiteral("temp.") + engine::quoteIdent(name);
    c.exec(QStringLiteral("DROP VIEW IF EXISTS %1; CREATE VIEW %1 AS %2").arg(view, select));
}

} // namespace detail

void setViewParameter(Connection& c, const QString& name, const Value& value)
{
    detail::ensureParameterTable(c);
    engine::Statement st = c.prepare(QStringLiteral(
        "INSERT INTO temp.gk_param (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET value = excluded.value"));
    st.bindText(1, name);
    st.bindAny(2, value);
    st.run();
}

Value viewParameter(Connection& c, const QString& name)
{
    detail::ensureParameterTable(c);
    engine::Statement st = c.prepare(QStringLiteral("SELECT value FROM temp.gk_param WHERE name = ?"));
    st.bindText(1, name);
    if (!st.step() || st.columnIsNull(0))
        return {};
    return Value(st.columnText(0));
}

} // namespace gk::schema
