#pragma once

#include "report/QuerySource.h"

namespace gk::report {

// The data of the VAT return `knjigaddv`: the one row of the return's view, with the period,
// every figure and the two totals, over the period the connection's parameters hold
// (domain::prepareVatReturn sets them).
RowQuery vatReturnQuery();

} // namespace gk::report
