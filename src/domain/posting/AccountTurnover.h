#pragma once

#include "engine/Decimal.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <tuple>

namespace gk::engine {
class Connection;
class Cursor;
class Workspace;
}

namespace gk::domain {

// The turnover of the stored posting lines kept per account, period and cost centre (table
// PROMKON of GK). Every write of lines changes it in its own transaction, by addition in the
// database, as it changes PROM's overall turnover; ORSUMI rebuilds it from the lines and
// ORPREVERI reports where it differs from them.

// One row's key, each code as stored (padded to its width).
struct TurnoverKey {
    QString account;
    QString period;
    QString costCentre;
    bool operator<(const TurnoverKey& o) const
    {
        return std::tie(account, period, costCentre) < std::tie(o.account, o.period, o.costCentre);
    }
};

struct KeptTurnover {
    engine::Decimal debit{0, 2};
    engine::Decimal credit{0, 2};
    std::int64_t lines = 0;
    bool isZero() const { return debit.isZero() && credit.isZero() && lines == 0; }
};

using TurnoverChanges = std::map<TurnoverKey, KeptTurnover>;

// What storing the pending rows of `lines` (PROMGK, table-buffered) changes per key: an added
// line counts at its key, a stored line comes off at the key it was stored with, so a line
// moved to another account or period moves its amounts. Keys that do not change are left out.
TurnoverChanges pendingAccountTurnover(const engine::Cursor& lines);

// Adds the changes in the database (insert or add to the row of the key), so that other
// workstations' additions are kept. Only a write of lines calls it, in that write's transaction.
void addToAccountTurnover(engine::Workspace& ws, const TurnoverChanges& changes);

// Moves the kept turnover of account `from` onto `to` (the account transfer), in the caller's
// transaction.
void moveAccountTurnover(engine::Workspace& ws, const QString& from, const QString& to);

// A ledger made before the table existed gets it here, filled from the stored lines in one
// transaction under the write lock (a second workstation finds it made). Every user of the
// table calls this first. False when the table is missing and the ledger is opened read-only.
bool ensureAccountTurnover(engine::Workspace& ws);

// Replaces the kept turnover by the sums of the stored lines, in the caller's transaction
// (ORSUMI, and whatever writes lines in bulk).
void rebuildAccountTurnover(engine::Workspace& ws);

// The accounts, in code order, where the kept turnover differs from the stored lines' sums
// in any period or cost centre (trimmed codes). Empty when the table is missing.
QStringList accountTurnoverDifferences(engine::Workspace& ws);

// The message ORPREVERI shows for such an account.
QString accountTurnoverMessage(const QString& account);

// The turnover relation (sif_kon, sif_ob, sif_sm, debet, kredit, st_knjizb, one row per key,
// rows marked deleted left out): the kept table, or the same sums grouped from the stored lines
// where no kept table can be had. The one definition of "the lines' turnover by key". A
// parenthesised subquery: give it an alias where it is selected from.
QString turnoverRelation(engine::Connection& c, bool kept);

} // namespace gk::domain
