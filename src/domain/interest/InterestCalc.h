#pragma once

#include "domain/common/Refusal.h"
#include "domain/interest/RateTable.h"
#include "engine/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace gk::domain {

// The three formulas, by the captions of their buttons.
enum class InterestMethod {
    Navadni,   // "Navadni obrestni račun"
    Relativna, // "Obrestno obrestni račun z relativno obrestno mero"
    Konformna, // "Obrestno obrestni račun s konformno obrestno mero"
};

// Which of a partner's lines interest on invoices takes.
enum class InterestScope {
    OpenItems, // "Izračun za odprte postavke"
    AllItems,  // "Izračun za vse postavke"
};

// One row of OBRESTI, rounded to what the table stores.
struct ObrestiRow {
    QString sifPp;
    engine::Decimal sifDok{0, 0};
    QDate datumDok;
    QDate datumVal;
    QDate datumObr;
    QDate datumIzr;
    std::int64_t stevdni = 0;
    engine::Decimal realna{0, 3};
    engine::Decimal revalo{0, 3};
    engine::Decimal znesek{0, 2};
    engine::Decimal znesekRa{0, 2};
    engine::Decimal znesRea{0, 2};
    engine::Decimal znesRev{0, 2};
};

// The rows of a calculation, or why there are none. `withoutValueDate` names the lines
// (general interest: their zap_st) that gave no rows for want of a value date.
struct InterestResult {
    QList<ObrestiRow> rows;
    std::optional<Refusal> refusal;
    QList<std::int64_t> withoutValueDate;
};

// A partner's PROMSA line as interest on invoices reads it.
struct InvoiceLine {
    std::int64_t zapSt = 0;
    engine::Decimal veznidok{0, 0};
    QDate datumVal;
    engine::Decimal debet{0, 2};
    engine::Decimal kredit{0, 2};
    bool zaprta = false;
};

// Interest on invoices for one partner: the lines with a value date before `calculationDate`
// (open ones only in the open-items scope) in value-date order, lines sharing a value date in
// the order of their sequence numbers; a running balance of debits minus credits bears
// interest up to the next line's value date, or the calculation date for the last, piece by
// piece at the rates in force, and every piece's interest is added to the balance.
InterestResult invoiceInterest(const QString& sifPp, QList<InvoiceLine> lines, const RateTable& rates,
                               const QDate& calculationDate, InterestMethod method, InterestScope scope);

// An OBREVNOS line as general interest reads it.
struct GeneralLine {
    std::int64_t zapSt = 0;
    QString sifPp;
    QDate datumNal;
    QDate datumVal;
    engine::Decimal debet{0, 2};
};

// General interest: each line on its own, in the order given, from its value date up to the
// calculation date; real interest by `method`, then revaluation interest by the ordinary
// formula on the amount with all interest so far.
InterestResult generalInterest(const QList<GeneralLine>& lines, const RateTable& rates, const QDate& calculationDate,
                               InterestMethod method);

// The notice that names the lines left out for want of a value date; empty when none were.
QString withoutValueDateNotice(const InterestResult& result);

} // namespace gk::domain
