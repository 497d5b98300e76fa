/*
 * Replaces the whole period list of KPI with the rows of GK's that are not marked deleted. The
 * column list is worked out first from both table definitions, then the old rows are deleted and
 * the new ones inserted in one transaction.
 */
#include "domain/codelists/VatPeriods.h"

#include "engine/Connection.h"
#include "engine/TablesInUse.h"
#include "engine/Workspace.h"

#include <QStringList>

namespace gk::domain {

void copyPeriodsToVatBooks(engine::Workspace& ws)
{
    engine::Connection& c = ws.connection();
    const QString obdo = QStringLiteral("OBDO");
    const engine::TablesInUse tables(c, {{QStringLiteral("GK"), obdo}, {QStringLiteral("KPI"), obdo}},
                                     engine::Use::Shared, ws.name());
    const engine::TableDef ledger = c.tableDef(QStringLiteral("GK"), obdo);
    QStringList columns;
    for (const engine::FieldDef& f : c.tableDef(QStringLiteral("KPI"), obdo).fields)
        if (ledger.fieldIndex(f.name) >= 0)
            columns << engine::quoteIdent(f.name);
    // The same list names the target and the source columns, so values pair by name even where the
    // two tables order their fields differently.
    const QString list = columns.join(QStringLiteral(", "));
    ws.atomically([&] {
        ws.ensureWriting();
        c.exec(QStringLiteral("DELETE FROM %1").arg(c.qualified(QStringLiteral("KPI"), obdo)));
        c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE \"_del\" = 0 ORDER BY \"_recno\"")
                   .arg(c.qualified(QStringLiteral("KPI"), obdo), list, c.qualified(QStringLiteral("GK"), obdo)));
        return true;
    });
}

} // namespace gk::domain
