#pragma once

#include "domain/vat/VatBook.h"
#include "engine/Cursor.h"
#include "report/QuerySource.h"

#include <QDate>
#include <QString>
#include <optional>

namespace gk::report {

// The printouts of the VAT books: the bounds their print dialogs hand over and the rows each
// report reads.

// As the user left the boxes: 0, the empty date and an empty period set no bound.
struct VatPrintBounds {
    std::int64_t numberFrom = 0, numberTo = 0; // zap_st
    QDate dateFrom, dateTo;                    // the book's selecting date
    QString periodFrom, periodTo;              // sif_ob, compared as text
    bool onlyUnprinted = false;                // izpisan false; a book without the flag ignores it
};

// The row condition of the bounds over the book's fields, every bound a parameter. Printing
// marks exactly the rows this admits.
engine::Condition vatPrintCondition(domain::VatBook book, const VatPrintBounds& bounds);

// The entries of the book in number order, as every report of the book reads them.
RowQuery vatBookQuery(domain::VatBook book);

// The book a report prints (knjigapr and knjigaprold the received invoices ...); null for a
// name that is no VAT book's report.
std::optional<domain::VatBook> vatBookOfReport(const QString& report);

} // namespace gk::report
