#pragma once

#include <QString>

namespace gk::schema {

// The three databases. Each is one SQLite file in its folder: GK and KPI in the ledger folder
// of a business year, SIFRANTI in the common folder.
enum class Database { Gk, Sifranti, Kpi };

// "GK", "SIFRANTI", "KPI": the file's base name and the alias it is attached under.
QString databaseName(Database db);

// Free tables, each a file of its own that holds one table of the same name. PODA and gkres
// live in the installation folder, OBRESTI in the ledger folder.
inline constexpr const char* PodaName = "PODA";
inline constexpr const char* GkresName = "gkres";
inline constexpr const char* ObrestiName = "OBRESTI";

// The file of a database or free table `name` in `folder`: "<folder>/<name>.db". Every place
// that looks for a data file asks here, so the naming lives in one spot.
QString databaseFile(const QString& folder, const QString& name);
QString databaseFile(const QString& folder, Database db);

} // namespace gk::schema
