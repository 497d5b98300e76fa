#pragma once

#include "engine/Cursor.h"
#include "report/Layout.h"
#include "report/QuerySource.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace gk::report {

// The ledger's printouts: the data each reads, the bounds its rows carry, and the choices of
// the ledger's report dialog with the form each prints in.

// The eight pairs of bounds of the dialog, as the user left them. Codes are what the boxes
// hold; a zero sequence number and an empty date are no bound.
struct LedgerBounds {
    QString kontoOd, kontoDo;
    QString protikontoOd, protikontoDo;
    QString smOd, smDo;
    QString upOd, upDo;
    QString obOd, obDo;
    qint64 zapOd = 0, zapDo = 0;
    QDate datumOd, datumDo;
    QString nalogOd, nalogDo;
};

// The bounded fields, in the order the condition is built.
enum class LedgerField { Konto, Protikonto, Sm, Up, Ob, ZapSt, Datum, Nalog };

struct LedgerFilter {
    engine::Condition condition;
    QString words;     // the bounds applied, as the report's header prints them
};

// The row condition of the bounds on the fields a report's rows carry (others set are named
// in the words as not applied). Text bounds are cut to their field's width.
LedgerFilter ledgerFilter(const LedgerBounds& bounds, const QList<LedgerField>& carried);

// A ledger report's data: the rows, and the bounded fields they carry.
struct LedgerData {
    RowQuery query;
    QList<LedgerField> carried;
};
// Null for a name that is not a ledger report.
std::optional<LedgerData> ledgerData(const QString& report);

// The gross balance's rows: one per account (sif_sikon, naz_sikon, sif_kon, naz_kon, debet,
// kredit) in synthetic-account and account order, narrowed by account, cost centre and
// period. The closing sheet and the turnover by synthetic accounts read the same rows.
RowQuery grossBalanceQuery();

// One report choice of the dialog and the form it prints in for "Analitično" and
// "Kumulativno".
struct LedgerChoice {
    QString caption;
    QString report;
    Form analiticno;
    Form kumulativno;
    Form form(bool cumulative) const { return cumulative ? kumulativno : analiticno; }
};

// The class's four choices, and the six of PROMGKIZ.
QList<LedgerChoice> gkfilterChoices();
QList<LedgerChoice> promgkizChoices();

} // namespace gk::report
