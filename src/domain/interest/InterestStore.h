#pragma once

#include "domain/interest/InterestCalc.h"

#include <QDate>
#include <QString>

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::domain {

// Where the interest calculations read and write. The workspace has GK and SIFRANTI attached
// under those aliases and the free table OBRESTI under its own name (attachObresti).

void attachObresti(engine::Workspace& ws, const QString& ledgerFolder);

// Every PROMSA line (every partner) without a value date takes its document date, in one
// transaction.
void fillValueDates(engine::Workspace& ws);

// A partner's PROMSA lines, read through the sif_pp tag; a line without a value date is read
// with its document date, as fillValueDates() stores it.
QList<InvoiceLine> partnerLines(engine::Workspace& ws, const QString& sifPp);

// The OBRE rows that can apply between `from` and `to`: the row in force on `from` and every
// later row dated before `to`, read through the datum_obr tag. `obre` is ordered by it.
RateTable ratesBetween(engine::Cursor& obre, const QDate& from, const QDate& to);

// Empties OBRESTI and writes `rows` into it, in one transaction, holding the table
// exclusively meanwhile: a LockError (another window or workstation has it open) leaves the
// last result as it was.
void replaceObresti(engine::Workspace& ws, const QList<ObrestiRow>& rows);

// Interest on invoices as the button runs it: the partner's lines computed and, unless the
// calculation was refused, the value dates filled in and OBRESTI rewritten in one transaction.
InterestResult runInvoiceInterest(engine::Workspace& ws, engine::Cursor& obre, const QString& sifPp,
                                  const QDate& calculationDate, InterestMethod method, InterestScope scope);

// General interest over the lines of `obrevnos` in stored order; OBRESTI rewritten unless refused.
InterestResult runGeneralInterest(engine::Workspace& ws, engine::Cursor& obre, engine::Cursor& obrevnos,
                                  const QDate& calculationDate, InterestMethod method);

// The sequence number of a line added to OBREVNOS: the rows in storage, those deleted one by
// one included, plus the new one.
std::int64_t nextGeneralLineNumber(engine::Cursor& obrevnos);

} // namespace gk::domain
