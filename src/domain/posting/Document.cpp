/*
 * Works out what a document's pending posting lines add to the ledger's turnover and stores the
 * document as a whole. The changes are read from the line buffer first; then one transaction
 * writes open items, lines, overall turnover and kept turnover, in that order, each step running
 * only while the store result is still good. The remaining functions give entry forms a proposed
 * line number, a one-document filter and the text for a refused store.
 */
#include "domain/posting/Document.h"

#include "domain/posting/AccountTurnover.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Value.h"
#include "engine/Workspace.h"

namespace gk::domain {

std::int64_t nextLineNumber(engine::Cursor& table)
{
    std::int64_t buffered = 0;
    const auto buffer = table.snapshot();
    // New rows marked deleted are not counted. With 40 rows in the table and two live new ones in
    // the buffer, the proposal is 43.
    for (const auto& [recno, row] : buffer->pending)
        if (row.isNew() && !row.deleted)
            ++buffered;
    return table.recordCount() + buffered + 1;
}

Turnover pendingTurnover(const engine::Cursor& lines)
{
    const int debet = lines.def().fieldIndex(QStringLiteral("debet"));
    const int kredit = lines.def().fieldIndex(QStringLiteral("kredit"));
    Turnover change{engine::Decimal(0, 2), engine::Decimal(0, 2)};
    const auto buffer = lines.snapshot();
    // A row adds its current amounts unless deleted and takes off its original amounts unless new.
    // A stored debit changed from 100 to 120 gives +20, the same row deleted gives -100, and a new
    // row deleted again gives nothing.
    for (const auto& [recno, row] : buffer->pending) {
        if (!row.deleted) {
            change.debit += row.current[debet].toDecimal();
            change.credit += row.current[kredit].toDecimal();
        }
        if (!row.isNew()) {
            change.debit -= row.original[debet].toDecimal();
            change.credit -= row.original[kredit].toDecimal();
        }
    }
    return change;
}

engine::StoreResult storeDocument(engine::Workspace& ws, engine::Cursor& openItems, engine::Cursor& lines)
{
    engine::StoreResult result;
    // Both changes are taken before anything is stored, while the buffer still holds the pending
    // rows beside their originals.
    const Turnover change = pendingTurnover(lines);
    const TurnoverChanges byAccount = pendingAccountTurnover(lines);
    ws.atomically([&] {
        // A ledger older than the kept turnover gets it before these lines go in, from the
        // lines stored so far.
        const bool kept = ensureAccountTurnover(ws);
        // The kept turnover must exist by now: filled after the lines were stored, it would
        // already contain them, and byAccount would count them a second time.
        result = openItems.store();
        if (result.ok())
            result = lines.store();
        // A stored row changed elsewhere fails the store, so the originals are what goes off.
        if (result.ok() && !(change.debit.isZero() && change.credit.isZero()))
            addToTurnover(ws, change.debit, change.credit);
        if (result.ok() && kept)
            addToAccountTurnover(ws, byAccount);
        // False gives up the transaction, so open items already written do not stay behind when
        // the lines are refused.
        return result.ok();
    });
    return result;
}

engine::Condition documentCondition(const QString& document)
{
    // The number is fitted to ten characters because the comparison is with the code as stored,
    // padding included.
    return {QStringLiteral("sif_nal = ?"), {engine::Value(engine::fitText(document, 10))}};
}

QString storeConflictMessage()
{
    return QStringLiteral("Podatke je medtem spremenila druga delovna postaja. Nič ni shranjeno; "
                          "vneseni podatki ostanejo, shrani znova ali razveljavi vnos.");
}

} // namespace gk::domain
