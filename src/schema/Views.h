#pragma once

#include "engine/Connection.h"
#include "engine/Value.h"

#include <QString>
#include <QStringList>

namespace gk::schema {

// The stored queries of GK and KPI. A view stored in one SQLite file cannot name another
// file's tables, so the views live in code and are made as TEMP views of a connection once
// its databases are attached; calling again replaces them. Every view hides rows marked
// deleted in every table it reads.

// GKDNEV, NALOG, GKKART, SAKART, GKBRUTO, GKBS over GK (alias "GK") and SIFRANTI's KOPL and
// PART (alias "SIFRANTI").
// Also SAPARTNER, ours: SAKART's rows in no order, for sums per partner (SQLite cannot fold
// a view that orders its rows into a query that groups them, and would sort every line first).
// Also GKBRUTOKON, ours: the rows of GKBRUTO summed per account, period and cost centre, read
// from the turnover kept per key (PROMKON) where the ledger has it, so that the gross balance,
// the closing sheet and the balance sheet take time with the chart, not with the book.
void createLedgerViews(engine::Connection& c);
QStringList ledgerViewNames();

// The one statement of "turnover by account with its synthetic account": rows of sif_sikon,
// naz_sikon, sif_kon, naz_kon, bu, bs, sif_ob, sif_sm, debet, kredit, one per key of the kept
// turnover that still has lines (or per line, summed alike, where the ledger has no kept
// turnover), for accounts in KOPL whose synthetic account is in SIKOPL. A parenthesised
// relation to select from.
QString syntheticTurnoverRelation(engine::Connection& c);
// The same rows summed per account within `where` (a condition on sif_kon, sif_ob and sif_sm,
// or empty), as debet and kredit beside the account's and its synthetic account's columns.
// Summed before the names are joined, so a server groups by one code rather than six texts.
QString accountTurnoverRelation(engine::Connection& c, const QString& where);

// SUMKNJIGAIR, SUMKNJIGAPR, SUMKNJIGAPREU, SUMKNJIGAIREU, SUMKNJIGAUVOZ over KPI (alias
// "KPI"): one row of sums over the entries whose dating field lies between the parameters
// datum_dok1 and datum_dok2, both inclusive. A sum over no entries is 0; while a parameter
// is unset no entry counts.
// Also OBRAZECDDV, ours: the return's one row, the two parameters as datum_dok1 and datum_dok2,
// every figure of the five views, and the totals of output VAT (the figures 31 to 37) and of
// input VAT (41 to 48).
void createVatViews(engine::Connection& c);
QStringList vatViewNames();
inline constexpr const char* VatReturnView = "OBRAZECDDV";
inline constexpr const char* VatReturnOutputColumn = "davek_obr";
inline constexpr const char* VatReturnInputColumn = "davek_odb";
// The figures' columns, Q11 to Q48, in the order of their views.
QStringList vatFigureColumns();

// The connection's own objects: views over its attached databases, helper tables. Readers
// name them unqualified (SQLite and a server both look among them first); made anew on each
// call. `columns` is a table's column list as CREATE TABLE takes it.
void replaceTempView(engine::Connection& c, const QString& name, const QString& select);
// A server refuses to drop a view that another reads: drop the reader first.
void dropTempView(engine::Connection& c, const QString& name);
void replaceTempTable(engine::Connection& c, const QString& name, const QString& columns);

// Run-time values that views read, in the connection's TEMP table `gk_param`. The value is
// bound, never written into SQL, and kept as text in the stored form of its kind: a date as
// ISO text, text as given.
inline constexpr const char* PeriodStartParameter = "datum_dok1";
inline constexpr const char* PeriodEndParameter = "datum_dok2";
void setViewParameter(engine::Connection& c, const QString& name, const engine::Value& value);
// The stored form as text (a date as ISO text); null when unset.
engine::Value viewParameter(engine::Connection& c, const QString& name);

} // namespace gk::schema
