#pragma once

#include "engine/Field.h"
#include "engine/Value.h"
#include "schema/Files.h"

#include <QList>

namespace gk::schema {

// The current structure of every table: fields, widths, tags and primary keys. Creation,
// the upgrade and the tools that rebuild tables all take their definitions from here.

QList<engine::TableDef> gkTables();
QList<engine::TableDef> sifrantiTables();
QList<engine::TableDef> kpiTables();
QList<engine::TableDef> tablesOf(Database db);
// The definition of one table of a database; throws EngineError when it has no such table.
engine::TableDef tableOf(Database db, const QString& table);

// Posting lines; the open-item lines of PROMSA begin with exactly these fields.
engine::TableDef promgkTable();
// Periods, kept in GK and offered again under the same name in KPI.
engine::TableDef obdoTable();

// Free tables.
engine::TableDef podaTable();
engine::TableDef gkresTable();
engine::TableDef obrestiTable();
// The transfer files other modules of the suite write for the import, one table per file.
engine::TableDef prenosgkTable();
engine::TableDef prenossaTable();


} // namespace gk::schema
