#pragma once

#include "domain/common/Refusal.h"
#include "engine/Connection.h"
#include "schema/Views.h"

#include <QDate>
#include <optional>

namespace gk::domain {

// "Datum obračuna": the first and the last day of the VAT return's period, as the two boxes
// hold them (an empty box is a null date).
struct VatPeriod {
    QDate first; // datum_dok1
    QDate last;  // datum_dok2
};

// The boxes a refusal names: the summary views' two parameters.
inline constexpr const char* VatPeriodFirstField = schema::PeriodStartParameter;
inline constexpr const char* VatPeriodLastField = schema::PeriodEndParameter;

// A period the return can be summed over: both days given, the last not before the first.
// An empty first day would count nothing and an empty last day everything, so neither is
// taken as "no bound".
std::optional<Refusal> checkVatPeriod(const VatPeriod& period);

// Makes the return's summary views on a connection that has KPI attached and sets the period
// they sum over, after checking it. The parameters belong to the connection: a return with
// another period needs a connection of its own while this one is still read.
std::optional<Refusal> prepareVatReturn(engine::Connection& connection, const VatPeriod& period);

} // namespace gk::domain
