#include "schema/Tables.h"

#include "engine/Error.h"

namespace gk::schema {

using engine::FieldDef;
using engine::TableDef;
using engine::Value;

namespace {

struct TableField {
    const char* table;
    const char* field;
};

// Logical fields that start true. Everything else starts blank, as the engine makes it.
constexpr TableField TrueFlags[] = {
    {"ARTI", "prenos_ce"},
    {"GRUP", "wzaloga_ar"},
};

} // namespace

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
    return {};
}

TableDef tableOf(Database db, const QString& table)
{
    for (const TableDef& def : tablesOf(db))
        if (def.name.compare(table, Qt::CaseInsensitive) == 0)
            return def;
    throw engine::EngineError(QStringLiteral("Tabela %1 ne obstaja v bazi %2.").arg(table, databaseName(db)));
}

Value fieldDefault(const QString& table, const FieldDef& field)
{
    for (const TableField& d : TrueFlags)
        if (table.compare(QLatin1String(d.table), Qt::CaseInsensitive) == 0
            && field.name.compare(QLatin1String(d.field), Qt::CaseInsensitive) == 0)
            return Value(true);
    return engine::blankValue(field);
}

QList<Value> newRowValues(const TableDef& def)
{
    QList<Value> values;
    values.reserve(def.fields.size());
    for (const FieldDef& f : def.fields)
        values << fieldDefault(def.name, f);
    return values;
}

} // namespace gk::schema
