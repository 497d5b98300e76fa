#pragma once

#include "engine/Driver.h"
#include "engine/Field.h"
#include "schema/Files.h"

#include <QString>

namespace gk::schema {

// First creation of the data files of a new installation or business year. Each makes a
// new file with all its tables and tags in one transaction; an existing file is refused and
// left untouched, and a file that could not be completed is removed again.

// GK also receives the single row of PROM, which the program never adds or removes later.
void createDatabase(Database db, const QString& path);

// A free table: a file holding the one table `def`, empty.
void createFreeTable(const engine::TableDef& def, const QString& path,
                     const engine::Storage& storage = engine::Storage::current());
// The empty settings table; its row is the new-installation code's business.
void createPoda(const QString& path);
void createGkres(const QString& path);
void createObresti(const QString& path);

} // namespace gk::schema
