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

// Writes a document's pending open items, then its pending lines, in one transaction: either
// both go in or neither does, and on a refusal both buffers stay as they were.
engine::StoreResult storeDocument(engine::Workspace& ws, engine::Cursor& openItems, engine::Cursor& lines);

// The condition that restricts PROMGK or PROMSA to one document, through the sif_nal tag.
engine::Condition documentCondition(const QString& document);

// The message shown when a store was refused because another workstation changed the rows.
QString storeConflictMessage();

} // namespace gk::domain
