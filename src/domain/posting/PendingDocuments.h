#pragma once

#include "domain/common/Refusal.h"
#include "engine/Cursor.h"

#include <QString>
#include <optional>

namespace gk::domain {

// Rules over the rows a journal document form holds pending in its table buffers, which may
// belong to several documents: the user can move to another document, or change the number,
// before saving.

// Every document with a pending row (added, changed or marked deleted) must balance before
// anything is stored. The document shown is judged first, then the others in number order;
// the refusal names the document unless it is the one shown:
// "Saldo naloga je 150,00 (nalog 7)" on a Slovenian system.
std::optional<Refusal> checkPendingDocuments(engine::Cursor& lines, const QString& shown);

// The open item that the current posting line of `lines` produced, as a record number of
// `openItems` (stored or pending), or none. PROMSA has no column that links an open item to
// its line: the item is a copy of the line, so it is the one of the same document with the
// same date, account, counter-account, amounts and text; among several equal lines the n-th
// equal line owns the n-th equal item, both tables keeping the order in which they were
// entered. A line whose item was moved on by a partner transfer or closed still matches,
// since those change only the open-item fields.
std::optional<std::int64_t> openItemOfLine(engine::Cursor& lines, engine::Cursor& openItems);

} // namespace gk::domain
