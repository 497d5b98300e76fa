/*
 * Gathers table definitions by database and looks up one by name, ignoring case, throwing when the
 * database has none.
 */
#include "schema/Tables.h"

#include "engine/Error.h"

namespace gk::schema {

using engine::FieldDef;
using engine::TableDef;
using engine::Value;

QList<TableDef> tablesOf(Database db)
{
    switch (db) {
    case Database::Gk:
        return gkTables();
    case Database::Sifranti:
        return sifrantiTables();
    case Database::Kpi:
        return kpiTables();
    }
    // A value outside the three cases gives no tables, so tableOf throws for it.
    return {};
}

TableDef tableOf(Database db, const QString& table)
{
    for (const TableDef& def : tablesOf(db))
        if (def.name.compare(table, Qt::CaseInsensitive) == 0)
            return def;
    throw engine::EngineError(QStringLiteral("Tabela %1 ne obstaja v bazi %2.").arg(table, databaseName(db)));
}

} // namespace gk::schema
