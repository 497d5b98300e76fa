/*
 * Gives each database its base name and builds file paths from it, the enum overload going through
 * the name overload.
 */
#include "schema/Files.h"

#include <QDir>

namespace gk::schema {

QString databaseName(Database db)
{
    switch (db) {
    case Database::Gk:
        return QStringLiteral("GK");
    case Database::Sifranti:
        return QStringLiteral("SIFRANTI");
    case Database::Kpi:
        return QStringLiteral("KPI");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString databaseFile(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name + QStringLiteral(".db"));
}

QString databaseFile(const QString& folder, Database db)
{
    return databaseFile(folder, databaseName(db));
}

} // namespace gk::schema
