#pragma once

namespace gk::engine {
class Connection;
}

namespace gk::schema {

// The views that the suite's other modules read from SIFRANTI: WEBSGRUP and WEBAGRUP over
// GRUP, B2BARTI over ARTI and DAVK. Unlike the ledger's views they are stored in the file, as
// those modules expect to find them there; each is made only when its tables exist, and made
// anew over the tables' present columns. Rows marked deleted are hidden.
void createCodeListViews(engine::Connection& c, const char* alias = "SIFRANTI");

} // namespace gk::schema
