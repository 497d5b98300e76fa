#include "domain/ledger/AccountReview.h"

#include "domain/posting/AccountTurnover.h"
#include "engine/Connection.h"
#include "engine/Value.h"
#include "engine/Workspace.h"


namespace gk::domain {

namespace {

constexpr int AccountWidth = 10;

} // namespace

engine::Decimal AccountTurnover::balance() const
{
    const engine::Decimal difference = debit - credit;
    return difference.isNegative() ? -difference : difference;
}

QList<engine::Decimal> AccountTurnover::runningBalance() const
{
    QList<engine::Decimal> running;
    engine::Decimal balance(0, 2);
    for (const PeriodTurnover& p : periods) {
        balance += p.debit - p.credit;
        running << balance;
    }
    return running;
}

QString accountTurnoverSql(engine::Workspace& ws, bool kept)
{
    // Grouped by the period after the index has found the account's rows: the work grows with
    // the account, never with the table. A key of the kept turnover whose lines all went off
    // is no period of the account.
    if (kept)
        return QStringLiteral("SELECT \"sif_ob\", coalesce(sum(\"debet\"), 0), coalesce(sum(\"kredit\"), 0) "
                              "FROM %1 AS t WHERE \"sif_kon\" = ? GROUP BY \"sif_ob\" HAVING sum(\"st_knjizb\") <> 0 "
                              "ORDER BY \"sif_ob\"")
            .arg(turnoverRelation(ws.connection(), true));
    return QStringLiteral("SELECT \"sif_ob\", coalesce(sum(\"debet\"), 0), coalesce(sum(\"kredit\"), 0) FROM %1 "
                          "WHERE \"sif_kon\" = ? AND \"_del\" = 0 GROUP BY \"sif_ob\" ORDER BY \"sif_ob\"")
        .arg(ws.connection().qualified(QStringLiteral("GK"), QStringLiteral("PROMGK")));
}

AccountTurnover accountTurnover(engine::Workspace& ws, const QString& account, bool kept)
{
    AccountTurnover result;
    engine::Connection& c = ws.connection();
    c.holdRead();
    engine::Statement& st = c.cached(accountTurnoverSql(ws, kept));
    st.bindText(1, engine::fitText(account, AccountWidth));
    while (st.step()) {
        PeriodTurnover p{st.columnText(0).trimmed(), engine::Decimal(st.columnInt(1), 2),
                         engine::Decimal(st.columnInt(2), 2)};
        result.debit += p.debit;
        result.credit += p.credit;
        result.periods << p;
    }
    st.reset();
    return result;
}

} // namespace gk::domain
