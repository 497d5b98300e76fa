#pragma once

#include "engine/Cursor.h"
#include "engine/Decimal.h"
#include "engine/Workspace.h"

#include <QDate>
#include <initializer_list>
#include <utility>

namespace gk::test {

// Entries of the five VAT books written straight through the engine, one builder per book,
// each with the dates that decide whether the return counts it. An entry takes the next
// storage position of its book as its sequence number; amounts are in cents, every other field stays blank.
class VatBooks {
public:
    using Amounts = std::initializer_list<std::pair<const char*, std::int64_t>>;

    explicit VatBooks(engine::Workspace& ws) : m_ws(ws) {}

    // KNJIGAIR, counted by its date of supply.
    void issued(const QDate& supply, const QDate& invoice, Amounts amounts, bool deleted = false)
    {
        add("KNJIGAIR", {{"datum_dob", supply}, {"datum_dok", invoice}}, amounts, deleted);
    }
    // KNJIGAPR, counted by its date of receipt.
    void received(const QDate& receipt, const QDate& invoice, Amounts amounts, bool deleted = false)
    {
        add("KNJIGAPR", {{"datum_pre", receipt}, {"datum_dok", invoice}}, amounts, deleted);
    }
    // KNJIGAIREU, counted by its invoice date.
    void issuedEu(const QDate& invoice, const QDate& supply, Amounts amounts, bool deleted = false)
    {
        add("KNJIGAIREU", {{"datum_dok", invoice}, {"datum_dob", supply}}, amounts, deleted);
    }
    // KNJIGAPREU, counted by its date of receipt.
    void receivedEu(const QDate& receipt, const QDate& invoice, Amounts amounts, bool deleted = false)
    {
        add("KNJIGAPREU", {{"datum_pre", receipt}, {"datum_dok", invoice}}, amounts, deleted);
    }
    // KNJIGAUV, counted by its date of receipt.
    void imported(const QDate& receipt, const QDate& supply, Amounts amounts, bool deleted = false)
    {
        add("KNJIGAUV", {{"datum_pre", receipt}, {"datum_dob", supply}}, amounts, deleted);
    }

private:
    void add(const char* book, std::initializer_list<std::pair<const char*, QDate>> dates, Amounts amounts,
             bool deleted)
    {
        engine::Cursor c(m_ws, QStringLiteral("KPI"), QString::fromLatin1(book));
        QList<engine::Value> row = engine::blankRow(c.def());
        row[c.def().fieldIndex(QStringLiteral("zap_st"))] = engine::Value::integer(c.recordCount() + 1);
        for (const auto& [field, date] : dates)
            row[c.def().fieldIndex(QLatin1String(field))] = date.isValid() ? engine::Value(date) : engine::Value::emptyDate();
        for (const auto& [field, cents] : amounts)
            row[c.def().fieldIndex(QLatin1String(field))] = engine::Value(engine::Decimal(cents, 2));
        c.appendRow(row);
        if (deleted)
            c.deleteRow();
    }

    engine::Workspace& m_ws;
};

} // namespace gk::test
