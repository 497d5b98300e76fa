/*
 * Builds the databases of a test installation in a temporary folder, attaches them to one
 * workspace, and gives tests short ways to add rows and read query results.
 */
#include "Installation.h"

#include "engine/Error.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"

#include <QDir>

using namespace gk::engine;
using namespace gk::schema;

namespace gk::test {

// The paths are derived from dir, which the header declares first and which therefore exists
// before them. Being declared last, ws is destroyed first, so the databases are closed before the
// folder is removed.
Installation::Installation()
    : ledger(dir.filePath(QStringLiteral("2026"))), common(dir.filePath(QStringLiteral("common")))
{
    QDir().mkpath(ledger);
    QDir().mkpath(common);
    createDatabase(Database::Gk, databaseFile(ledger, Database::Gk));
    createDatabase(Database::Kpi, databaseFile(ledger, Database::Kpi));
    createDatabase(Database::Sifranti, databaseFile(common, Database::Sifranti));
    ws = std::make_unique<Workspace>(QStringLiteral("test"));
    ws->attach(databaseFile(ledger, Database::Gk), QStringLiteral("GK"));
    ws->attach(databaseFile(common, Database::Sifranti), QStringLiteral("SIFRANTI"));
    ws->attach(databaseFile(ledger, Database::Kpi), QStringLiteral("KPI"));
}

void Installation::add(const QString& alias, const QString& table,
                       std::initializer_list<std::pair<const char*, Value>> values, bool deleted)
{
    Cursor c(*ws, alias, table);
    QList<Value> row = engine::blankRow(c.def());
    for (const auto& [field, value] : values) {
        const int i = c.def().fieldIndex(QLatin1String(field));
        // A misspelt field stops the test with its name; the index -1 must not reach row[i].
        if (i < 0)
            throw EngineError(QStringLiteral("No field %1 in %2").arg(QLatin1String(field), table));
        row[i] = value;
    }
    c.appendRow(row);
    // The cursor stands on the row just appended, so this marks that row.
    if (deleted)
        c.deleteRow();
}

QList<QStringList> Installation::rows(const QString& sql)
{
    Statement st = connection().prepare(sql);
    QList<QStringList> result;
    while (st.step()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (st.columnIsNull(i) ? QStringLiteral("NULL") : st.columnText(i));
        result << row;
    }
    return result;
}

// The amount is in hundredths: 30000 becomes 300.00.
Value money(std::int64_t cents)
{
    return Decimal(cents, 2);
}

} // namespace gk::test
