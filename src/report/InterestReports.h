#pragma once

#include "report/QuerySource.h"

namespace gk::report {

// What the report `obresti` reads: OBRESTI (attached under its own name) in stored order, the
// order in which the last calculation wrote its pieces.
RowQuery obrestiQuery();

} // namespace gk::report
