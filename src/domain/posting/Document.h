#pragma once

#include "engine/Cursor.h"
#include "engine/Decimal.h"

#include <QString>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// The line number a new row of a running-numbered table (PROMGK, PROMSA) is proposed: its
// position once added, rows marked deleted and rows still in the buffer included. The number
// written is taken again when the row is stored (position field), so two workstations that
// propose the same number never store it twice.
std::int64_t nextLineNumber(engine::Cursor& table);

// The overall debit and credit turnover of the stored posting lines (salddebet, saldkredit of
// PROM), or a change to it.
struct Turnover {
    engine::Decimal debit;
    engine::Decimal credit;
};

// What storing the pending rows of `lines` (PROMGK, table-buffered) changes in the overall
// turnover: added lines count, stored lines marked deleted come off, a changed amount counts
// by its difference. A journal form shows the stored turnover plus this.
Turnover pendingTurnover(const engine::Cursor& lines);

// Writes a document's pending open items, then its pending lines, in one transaction: either
// both go in or neither does, and on a refusal both buffers stay as they were. The overall
// turnover and the turnover kept per account, period and cost centre take the lines' change
// in that same transaction, so that they never differ from the stored lines, whatever becomes
// of a program with lines still pending.
engine::StoreResult storeDocument(engine::Workspace& ws, engine::Cursor& openItems, engine::Cursor& lines);

// The condition that restricts PROMGK or PROMSA to one document, through the sif_nal tag.
engine::Condition documentCondition(const QString& document);

// The message shown when a store was refused because another workstation changed the rows.
QString storeConflictMessage();

} // namespace gk::domain
