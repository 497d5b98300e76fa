#include "domain/openitems/Transfers.h"

#include "domain/posting/AccountTurnover.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

namespace gk::domain {

namespace {

Refusal costCentreMissing()
{
    return {QStringLiteral("Šifra stroškovnega mesta je obvezen podatek"), QStringLiteral("Šifra SM")};
}

Refusal changedElsewhere()
{
    return {QStringLiteral("Postavko je medtem spremenila druga delovna postaja; nič ni zapisano."), QString()};
}

// Stores the buffered row; on a conflict the buffer goes back to the stored row.
std::optional<Refusal> storeLine(engine::Cursor& line)
{
    if (line.store().ok())
        return std::nullopt;
    line.revert();
    return changedElsewhere();
}

} // namespace

std::optional<Refusal> checkOpenItemTransfer(const OpenItemTransfer& t)
{
    if (t.partner.trimmed().isEmpty() || !t.partnerFound)
        return Refusal{QStringLiteral("Šifra partnerja je obvezen podatek"), QStringLiteral("Šifra PP")};
    if (t.linkedDocument == 0)
        return Refusal{QStringLiteral("Številka veznega dokumenta je obvezen podatek"), QStringLiteral("Vezni dokument")};
    if (t.costCentre.trimmed().isEmpty())
        return costCentreMissing();
    return std::nullopt;
}

std::optional<Refusal> transferOpenItem(engine::Cursor& line, const OpenItemTransfer& t)
{
    if (auto refusal = checkOpenItemTransfer(t))
        return refusal;
    line.setBuffering(engine::Buffering::Row);
    line.setValue(QStringLiteral("sif_pp"), engine::Value(t.partner.trimmed()));
    line.setValue(QStringLiteral("veznidok"), engine::Value::integer(t.linkedDocument));
    line.setValue(QStringLiteral("sif_sm"), engine::Value(t.costCentre.trimmed()));
    line.setValue(QStringLiteral("datum_val"), engine::Value(t.dueDate));
    line.setValue(QStringLiteral("datum_dur"), engine::Value(t.durDate));
    return storeLine(line);
}

std::optional<Refusal> moveToCostCentre(engine::Workspace& ws, engine::Cursor& line, const QString& costCentre)
{
    if (costCentre.trimmed().isEmpty())
        return costCentreMissing();
    line.setBuffering(engine::Buffering::Row);
    const bool kept = ensureAccountTurnover(ws);
    line.setValue(QStringLiteral("sif_sm"), engine::Value(costCentre.trimmed()));
    // Off the old key and onto the new, at the amounts the line was read with; a line changed
    // elsewhere fails the store, so these are the amounts that move.
    const TurnoverChanges changes = pendingAccountTurnover(line);
    std::optional<Refusal> refusal;
    ws.atomically([&] {
        refusal = storeLine(line);
        if (!refusal && kept)
            addToAccountTurnover(ws, changes);
        return !refusal;
    });
    return refusal;
}

} // namespace gk::domain
