#pragma once

#include "domain/common/Refusal.h"
#include "engine/Decimal.h"

#include <QString>
#include <functional>
#include <optional>

namespace gk::domain {

// The amounts of the entry being saved, by field name (zero for a field the book lacks).
using AmountOf = std::function<engine::Decimal(const QString& field)>;

// The total tax of the book of received invoices: every tax of the entry, the import taxes
// that earlier entries may carry included.
engine::Decimal receivedTotalTax(const AmountOf& amount);
// The total tax of the import book: davek_ne + davek_uv + promet_u19.
engine::Decimal importTotalTax(const AmountOf& amount);

// Received invoices: the value with VAT must equal the taxable values without VAT plus the
// total tax; otherwise "Razlika " and the difference, at "Vrednost z DDV".
std::optional<Refusal> checkReceivedBalance(const AmountOf& amount);
// Issued invoices: the value with VAT must be the sum of its parts and not zero; otherwise
// "Razlika v seštevku " and the parts less the value, at "Vrednost z DDV".
std::optional<Refusal> checkIssuedBalance(const AmountOf& amount);
// The EU and import books: an entry carries a period.
std::optional<Refusal> checkPeriodGiven(const QString& period);

// A difference as the refusals show it: two decimals, right-aligned in ten characters.
QString differenceText(const engine::Decimal& difference);

enum class VatRate { General, Reduced }; // 20 % and 8.5 %
// The VAT of a base at the rate, rounded half away from zero to two decimals.
engine::Decimal vatOf(const engine::Decimal& base, VatRate rate);

} // namespace gk::domain
