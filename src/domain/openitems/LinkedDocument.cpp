/*
 * Re-reads one row by record number inside a transaction, compares it with what the caller saw,
 * and passes any refusal out of the lambda through a captured variable.
 */
#include "domain/openitems/LinkedDocument.h"

#include "engine/Cursor.h"
#include "engine/Workspace.h"

namespace gk::domain {

namespace {

const QString Veznidok = QStringLiteral("veznidok");

Refusal changedElsewhere()
{
    return {QStringLiteral("Postavko je medtem spremenila druga delovna postaja; vezni dokument ni zapisan."),
            QStringLiteral("Vezni dokument")};
}

} // namespace

std::optional<Refusal> relinkOpenItem(engine::Cursor& promsa, std::int64_t recno, const engine::Decimal& seen,
                                      const engine::Decimal& wanted)
{
    std::optional<Refusal> refusal;
    promsa.setBuffering(engine::Buffering::Row);
    promsa.workspace().atomically([&] {
        if (!promsa.gotoRecord(recno) || promsa.flag(QStringLiteral("zaprta"))
            || promsa.number(Veznidok) != seen) {
            refusal = changedElsewhere();
            return false;
        }
        // Tested only after the row has been re-read, so retyping the same number on a line closed
        // meanwhile is still refused; on an unchanged line it succeeds without a write.
        if (seen == wanted)
            return true;
        promsa.setValue(Veznidok, engine::Value(wanted));
        // The row is written only where it still holds what gotoRecord read.
        if (!promsa.store().ok()) {
            // Drops the unsaved number from the cursor's buffer.
            promsa.revert();
            refusal = changedElsewhere();
            return false;
        }
        return true;
    });
    return refusal;
}

} // namespace gk::domain
