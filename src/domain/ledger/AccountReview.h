#pragma once

#include "engine/Decimal.h"

#include <QList>
#include <QString>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// One period's turnover on an account.
struct PeriodTurnover {
    QString period; // sif_ob as stored, trimmed
    engine::Decimal debit{0, 2};
    engine::Decimal credit{0, 2};
};

// What the ledger review shows of one account: its turnover per period in period order (only
// the periods it has lines in), the two totals over all its lines, and the balance.
struct AccountTurnover {
    QList<PeriodTurnover> periods;
    engine::Decimal debit{0, 2};
    engine::Decimal credit{0, 2};

    // Without sign: a debit and a credit balance of the same size read alike; the two totals
    // tell which side is larger.
    engine::Decimal balance() const;
    // The balance after each period, debit positive, credit negative.
    QList<engine::Decimal> runningBalance() const;
};

// The stored lines of `account` (a code of KOPL, compared over its full padded width, so that
// 1000 never counts the lines of 10000) summed per period; the totals are the periods' sums.
// `kept`: read from the turnover kept per account, period and cost centre, through its key, so
// the time goes with the account's periods, not its lines; otherwise the lines are summed
// through PROMGK's sif_kon index (a read-only ledger made before the kept turnover). Over a
// workspace with GK attached.
AccountTurnover accountTurnover(engine::Workspace& ws, const QString& account, bool kept);

// The query accountTurnover() runs, with one parameter, the padded account code.
QString accountTurnoverSql(engine::Workspace& ws, bool kept);

} // namespace gk::domain
