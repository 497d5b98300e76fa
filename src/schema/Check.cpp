/*
 * Tells whether a file can serve as the given database, returning a message for the user or
 * nullopt when nothing is wrong. The driver's check of the file comes first, so that attaching and
 * looking up tables happens only on a file that passed it.
 */
#include "schema/Check.h"

#include "engine/Connection.h"
#include "engine/DatabaseFile.h"
#include "engine/Error.h"

#include <QStringList>

namespace gk::schema {

namespace {

// Tables every version of the database has had; the upgrade adds the others.
QStringList principalTables(Database db)
{
    switch (db) {
    case Database::Gk:
        return {QStringLiteral("PROM"), QStringLiteral("PROMGK"), QStringLiteral("PROMSA")};
    case Database::Sifranti:
        return {QStringLiteral("KOPL"), QStringLiteral("PART")};
    case Database::Kpi:
        return {QStringLiteral("KNJIGAPR"), QStringLiteral("KNJIGAIR")};
    }
    return {};
}

} // namespace

std::optional<QString> databaseProblem(const QString& path, Database db)
{
    try {
        engine::Connection c;
        if (std::optional<QString> problem = c.driver().databaseProblem(path))
            return problem;
        c.attach(path, databaseName(db), engine::OpenMode::ReadOnly);
        // The first missing table settles the answer; its name goes into the message.
        for (const QString& table : principalTables(db))
            if (!c.tableExists(databaseName(db), table))
                return QStringLiteral("Datoteka %1 ni baza %2 tega programa: v njej ni tabele %3.")
                    .arg(path, databaseName(db), table);
    } catch (const engine::EngineError& e) {
        // A failure to open or read is an answer here too, so callers need not catch EngineError.
        return e.message();
    }
    return std::nullopt;
}

} // namespace gk::schema
