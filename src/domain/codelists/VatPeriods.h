#pragma once

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// The VAT books' period list (OBDO of KPI) is a copy of the ledger's (OBDO of GK), the one
// source of truth: the periods form writes GK's and brings KPI's in step in the same
// transaction, and the start of a run does the same for what other programs changed.
// The workspace has GK and KPI attached; in a transaction of its own or the caller's.
void copyPeriodsToVatBooks(engine::Workspace& ws);

} // namespace gk::domain
