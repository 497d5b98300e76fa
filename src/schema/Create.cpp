/*
 * Turns table definitions into new data files. The public functions differ only in the alias,
 * table list and PROM row they pass to createFile, which does the work: it refuses an existing
 * database, creates the tables in one transaction, and on any exception removes the file and
 * throws on.
 */
#include "schema/Create.h"

#include "engine/Connection.h"
#include "engine/Error.h"
#include "schema/Tables.h"

#include <QFile>
#include <QFileInfo>

namespace gk::schema {

using engine::TableDef;

namespace {

void createFile(const QString& path, const QString& alias, const QList<TableDef>& tables, bool withPromRow,
                const engine::Storage& storage = engine::Storage::current())
{
    // Never over existing data: a half-failed creation below removes its file again.
    if (engine::databaseExists(path, storage))
        throw engine::EngineError(QStringLiteral("Datoteka %1 že obstaja.").arg(path));
    try {
        // Declared inside the try so that it is destroyed before the handler removes the file.
        engine::Connection c(storage);
        c.attach(path, alias, engine::OpenMode::Create);
        c.beginWriteTransaction();
        for (const TableDef& def : tables)
            engine::createTable(c, alias, def);
        if (withPromRow)
            c.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(c.qualified(alias, QStringLiteral("PROM"))));
        c.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // The connection has rolled back and closed: nothing of value is in the file.
        engine::removeDatabase(path, storage);
        throw;
    }
}

} // namespace

void createDatabase(Database db, const QString& path)
{
    // Only Gk makes the last argument true; Sifranti and Kpi start with empty tables.
    createFile(path, databaseName(db), tablesOf(db), db == Database::Gk);
}

void createFreeTable(const TableDef& def, const QString& path, const engine::Storage& storage)
{
    // The table's own name serves as the alias.
    createFile(path, def.name, {def}, false, storage);
}

void createPoda(const QString& path)
{
    createFreeTable(podaTable(), path);
}

void createGkres(const QString& path)
{
    createFreeTable(gkresTable(), path);
}

void createObresti(const QString& path)
{
    createFreeTable(obrestiTable(), path);
}

} // namespace gk::schema
