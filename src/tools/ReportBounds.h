#pragma once

#include "report/LedgerReports.h"
#include "report/OpenItemReports.h"
#include "report/VatBookReports.h"

#include <QString>

namespace gk::tools {

// The bounds of --meja "polje=od:do" (either side may be empty), one per line, for the ledger
// reports (konto, protikonto, sm, up, ob, zap, datum, nalog) and the open-item reports
// (partner, konto, protikonto, up, zap, datum, vezni, valuta, nalog) and the VAT books (zap,
// datum, ob). Refused for an unknown
// field or a value that is no number or date.
report::LedgerBounds ledgerBounds(const QString& meje);
report::OpenItemBounds openItemBounds(const QString& meje);
// The VAT books' print bounds: zap, datum, ob.
report::VatPrintBounds vatPrintBounds(const QString& meje);

} // namespace gk::tools
