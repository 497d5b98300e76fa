#pragma once

#include "schema/Files.h"

#include <QString>
#include <optional>

namespace gk::schema {

// What is wrong with the file of a database before the program works on it: the engine's
// header check (gone, empty, foreign, cut short), then whether it holds the database's
// principal tables, so that another program's database is not taken for ours. It reads the
// header and the catalogue only: as quick for a million posting lines as for none.
std::optional<QString> databaseProblem(const QString& path, Database db);

} // namespace gk::schema
