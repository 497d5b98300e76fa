#include "domain/posting/GrossBalance.h"

#include "domain/posting/AccountTurnover.h"
#include "engine/Connection.h"
#include "engine/Workspace.h"

namespace gk::domain {

engine::Condition grossBalanceQuery(engine::Connection& c, const engine::Condition& bounds, bool kept)
{
    const QString where = bounds.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(bounds.sql);
    // The bounds apply to the turnover rows alone, where sif_kon names one column only; a key
    // whose lines all went off stays in the kept table with no lines and is no row here.
    const QString sql =
        QStringLiteral("SELECT s.\"sif_sikon\", s.\"naz_sikon\", k.\"sif_kon\", k.\"naz_kon\", s.\"bu\", s.\"bs\", "
                       "t.\"debet\", t.\"kredit\" FROM (SELECT \"sif_kon\", sum(\"debet\") AS \"debet\", "
                       "sum(\"kredit\") AS \"kredit\" FROM %1 AS r%2 GROUP BY \"sif_kon\" "
                       "HAVING sum(\"st_knjizb\") <> 0) AS t "
                       "JOIN %3 AS k ON k.\"sif_kon\" = t.\"sif_kon\" AND k.\"_del\" = 0 "
                       "JOIN %4 AS s ON s.\"sif_sikon\" = k.\"sif_skon\" AND s.\"_del\" = 0 "
                       "ORDER BY s.\"sif_sikon\", k.\"sif_kon\"")
            .arg(turnoverRelation(c, kept), where, c.qualified(QStringLiteral("SIFRANTI"), QStringLiteral("KOPL")),
                 c.qualified(QStringLiteral("GK"), QStringLiteral("SIKOPL")));
    return {sql, bounds.params};
}

GrossBalance grossBalance(engine::Workspace& ws, const engine::Condition& bounds)
{
    engine::Connection& c = ws.connection();
    const engine::Condition query = grossBalanceQuery(c, bounds, ensureAccountTurnover(ws));
    engine::Statement st = c.prepare(query.sql);
    for (int i = 0; i < query.params.size(); ++i)
        st.bindAny(i + 1, query.params[i]);
    GrossBalance balance;
    balance.total = {engine::Decimal(0, 2), engine::Decimal(0, 2)};
    while (st.step()) {
        GrossBalanceAccount a{st.columnText(0).trimmed(),
                              st.columnText(1).trimmed(),
                              st.columnText(2).trimmed(),
                              st.columnText(3).trimmed(),
                              st.columnText(4).trimmed(),
                              st.columnText(5).trimmed(),
                              {engine::Decimal(st.columnInt(6), 2), engine::Decimal(st.columnInt(7), 2)}};
        if (balance.synthetics.isEmpty() || balance.synthetics.last().synthetic != a.synthetic)
            balance.synthetics.append({a.synthetic, a.syntheticName, {engine::Decimal(0, 2), engine::Decimal(0, 2)}});
        Turnover& sub = balance.synthetics.last().turnover;
        sub.debit += a.turnover.debit;
        sub.credit += a.turnover.credit;
        balance.total.debit += a.turnover.debit;
        balance.total.credit += a.turnover.credit;
        balance.accounts.append(std::move(a));
    }
    return balance;
}

} // namespace gk::domain
