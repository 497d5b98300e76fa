#pragma once

#include "domain/posting/Document.h"
#include "engine/Cursor.h"

#include <QList>
#include <QString>

namespace gk::engine {
class Connection;
class Workspace;
}

namespace gk::domain {

// The figures of the gross balance: debit and credit turnover of every account that has
// lines, summed by synthetic account, read from the turnover kept per account, period and
// cost centre, so the time goes with the chart, not with the book. Like the view GKBRUTO it
// counts only accounts that are in KOPL and whose synthetic account is in SIKOPL.

struct GrossBalanceAccount {
    QString synthetic; // sif_sikon, codes and names trimmed
    QString syntheticName;
    QString account;
    QString accountName;
    QString bu; // of the synthetic account, as GKBRUTO gives them
    QString bs;
    Turnover turnover;
};

struct GrossBalanceSynthetic {
    QString synthetic;
    QString syntheticName;
    Turnover turnover;
};

struct GrossBalance {
    QList<GrossBalanceAccount> accounts;     // by synthetic account, then account
    QList<GrossBalanceSynthetic> synthetics; // in the same order
    Turnover total;
};

// The statement behind the gross balance: one row per account with lines inside `bounds`,
// columns sif_sikon, naz_sikon, sif_kon, naz_kon, bu, bs, debet, kredit (amounts as stored
// units), ordered by synthetic account, then account. `bounds` is a row condition that may
// name only sif_kon, sif_ob and sif_sm (the report engine's bound builder makes it); an empty
// one takes everything. It reads schema::syntheticTurnoverRelation: the kept turnover through
// its key, or the lines where the ledger has none (read-only, made before it).
engine::Condition grossBalanceQuery(engine::Connection& c, const engine::Condition& bounds);

// Runs grossBalanceQuery over the ledger of `ws` (GK and SIFRANTI attached) and adds up the
// synthetic accounts and the whole.
GrossBalance grossBalance(engine::Workspace& ws, const engine::Condition& bounds = {});

} // namespace gk::domain
