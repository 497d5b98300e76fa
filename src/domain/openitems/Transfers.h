#pragma once

#include "domain/common/Refusal.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::domain {

// The two transfers of single lines: an open item to another partner (PROMSAVNOS) and a
// posting line to another cost centre (PROMSTMVNOS). Each writes into the transaction its
// form opened around the dialog, so closing the dialog without "Zapiši" undoes it. The line is
// written only where it still holds what the dialog showed (the cursor row-buffered): a line
// another workstation changed meanwhile is refused and nothing is overwritten.

// What PROMSAVNOS may change on an open item; the rest of the line stays as posted.
struct OpenItemTransfer {
    QString partner;          // "Šifra PP"
    bool partnerFound = false; // the code is in PART
    std::int64_t linkedDocument = 0; // "Vezni dokument"
    QString costCentre;       // "Šifra SM"
    QDate dueDate;            // "Datum valute"
    QDate durDate;            // "Datum DUR"
};

// The checks of "Zapiši", in their order; the field named is the caption.
std::optional<Refusal> checkOpenItemTransfer(const OpenItemTransfer& t);

// Checks, then writes the five fields onto the PROMSA line `line` stands on. PROMGK is not
// touched: the transfer changes the open-item subledger only.
std::optional<Refusal> transferOpenItem(engine::Cursor& line, const OpenItemTransfer& t);

// Moves the PROMGK line `line` stands on to `costCentre`, with the kept turnover per account,
// period and cost centre in the same transaction. The open item made from the same posting
// keeps its own cost centre.
std::optional<Refusal> moveToCostCentre(engine::Workspace& ws, engine::Cursor& line, const QString& costCentre);

} // namespace gk::domain
