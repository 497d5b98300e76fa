/*
 * Builds the gross balance in a single pass over one ordered query. The query text and its bound
 * values are made separately from the run, so the statement can also be had without executing it.
 * Each row read becomes an account entry and is added at once to its synthetic account's subtotal
 * and to the grand total, so all three levels come from the same rows.
 */
#include "domain/posting/GrossBalance.h"

#include "domain/posting/AccountTurnover.h"
#include "engine/Connection.h"
#include "engine/Workspace.h"
#include "schema/Views.h"

namespace gk::domain {

engine::Condition grossBalanceQuery(engine::Connection& c, const engine::Condition& bounds)
{
    const QString sql = QStringLiteral("SELECT r.\"sif_sikon\", r.\"naz_sikon\", r.\"sif_kon\", r.\"naz_kon\", r.\"bu\", "
                                       "r.\"bs\", r.\"debet\", r.\"kredit\" FROM %1 AS r "
                                       "ORDER BY r.\"sif_sikon\", r.\"sif_kon\"")
                            .arg(schema::accountTurnoverRelation(c, bounds.sql));
    // The bounds' condition is already part of the text; their values travel beside it and are
    // bound when the statement runs.
    return {sql, bounds.params};
}

GrossBalance grossBalance(engine::Workspace& ws, const engine::Condition& bounds)
{
    engine::Connection& c = ws.connection();
    ensureAccountTurnover(ws); // a ledger made before the kept turnover gets it, where it may
    const engine::Condition query = grossBalanceQuery(c, bounds);
    engine::Statement st = c.prepare(query.sql);
    // Statement parameters count from 1, the list from 0.
    for (int i = 0; i < query.params.size(); ++i)
        st.bindAny(i + 1, query.params[i]);
    GrossBalance balance;
    // The total starts at zero with two decimals, so a ledger without matching rows gives empty
    // lists and 0.00.
    balance.total = {engine::Decimal(0, 2), engine::Decimal(0, 2)};
    while (st.step()) {
        // Amounts arrive as whole stored units with two decimals: 12345 becomes 123.45.
        GrossBalanceAccount a{st.columnText(0).trimmed(),
                              st.columnText(1).trimmed(),
                              st.columnText(2).trimmed(),
                              st.columnText(3).trimmed(),
                              st.columnText(4).trimmed(),
                              st.columnText(5).trimmed(),
                              {engine::Decimal(st.columnInt(6), 2), engine::Decimal(st.columnInt(7), 2)}};
        // A new subtotal starts when the synthetic code changes. This relies on the query's
        // ordering: unsorted rows would give one synthetic account several entries. Accounts with
        // debits 50 and 30 under one code end as a single subtotal of 80.
        if (balance.synthetics.isEmpty() || balance.synthetics.last().synthetic != a.synthetic)
            balance.synthetics.append({a.synthetic, a.syntheticName, {engine::Decimal(0, 2), engine::Decimal(0, 2)}});
        // Taken only after the possible append, which may move the list's elements.
        Turnover& sub = balance.synthetics.last().turnover;
        sub.debit += a.turnover.debit;
        sub.credit += a.turnover.credit;
        balance.total.debit += a.turnover.debit;
        balance.total.credit += a.turnover.credit;
        // Moved last, since the sums above still read its turnover.
        balance.accounts.append(std::move(a));
    }
    return balance;
}

} // namespace gk::domain
