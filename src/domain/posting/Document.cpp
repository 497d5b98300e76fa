#include "domain/posting/Document.h"

#include "engine/Value.h"
#include "engine/Workspace.h"

namespace gk::domain {

std::int64_t nextLineNumber(engine::Cursor& table)
{
    std::int64_t buffered = 0;
    const auto buffer = table.snapshot();
    for (const auto& [recno, row] : buffer->pending)
        if (row.isNew() && !row.deleted)
            ++buffered;
    return table.recordCount() + buffered + 1;
}

engine::StoreResult storeDocument(engine::Workspace& ws, engine::Cursor& openItems, engine::Cursor& lines)
{
    engine::StoreResult result;
    ws.atomically([&] {
        result = openItems.store();
        if (result.ok())
            result = lines.store();
        return result.ok();
    });
    return result;
}

engine::Condition documentCondition(const QString& document)
{
    return {QStringLiteral("sif_nal = ?"), {engine::Value(engine::fitText(document, 10))}};
}

QString storeConflictMessage()
{
    return QStringLiteral("Podatke je medtem spremenila druga delovna postaja. Nič ni shranjeno; "
                          "vneseni podatki ostanejo, shrani znova ali razveljavi vnos.");
}

} // namespace gk::domain
