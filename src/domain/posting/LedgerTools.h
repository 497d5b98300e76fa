#pragma once

#include "domain/posting/Document.h"
#include "domain/posting/LineRules.h"
#include "engine/Decimal.h"

#include <QString>
#include <functional>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// The ledger-wide tools of posting, over a workspace with GK and SIFRANTI attached.

// ORSUMI: sums debet and kredit of every stored posting line and writes them as the overall
// turnover of the working record, and rebuilds the turnover kept per account, period and cost
// centre from the same lines, in one transaction.
enum class Recompute {
    FromLines,       // the menu's Sumiranje: every line read again, the kept turnover rebuilt
    FromKeptTurnover // after an undo: the totals from the kept turnover, which the same
                     // transactions as the lines keep, so a large book pauses for nothing
};
Turnover recomputeTurnover(engine::Workspace& ws, Recompute how = Recompute::FromLines);

// Adds to the overall turnover in the database itself, so that what other workstations added
// meanwhile is kept. Only a write of posting lines calls it, in the transaction of that write.
void addToTurnover(engine::Workspace& ws, const engine::Decimal& debit, const engine::Decimal& credit);

// Writes the document a journal form saved into PROM's row, so that the form opens on it next
// time. Only the opening reads it: every open form keeps its own document on screen.
void rememberDocument(engine::Workspace& ws, const DocumentHeader& header);

// ORPREVERI: every logical error of the ledger, in the order of the four passes and then the
// accounts whose kept turnover differs from their lines, handed to
// `report` one at a time; `report` returns false to stop. Returns how many were found.
int checkPostings(engine::Workspace& ws, const std::function<bool(const QString&)>& report);

// ORPRENOS_KONTO: rebooks every posting line and open item of account `from` on `to`, in one
// transaction; counter-accounts and rows marked deleted stay as they are, the kept turnover
// moves with the lines. Returns the rows moved.
int transferAccount(engine::Workspace& ws, const QString& from, const QString& to);

// zap_st as the posting check writes it: right-aligned in ten characters.
QString lineNumberText(std::int64_t zapSt);

} // namespace gk::domain
