#pragma once

#include "report/QuerySource.h"

namespace gk::app {

// The rows of "Revizijska sled" for its grid and its report `revizija`: the trail view's
// columns in time order.
report::RowQuery trailQuery();

} // namespace gk::app
