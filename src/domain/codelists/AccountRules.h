#pragma once

#include "domain/common/Refusal.h"

#include <QString>
#include <optional>

namespace gk::domain {

// What the chart-of-accounts form checks before it stores an account.
struct AccountEntry {
    QString sif_kon;
    QString sif_skon;
};

// The first missing required field, in the order the form asks for them.
std::optional<Refusal> checkAccount(const AccountEntry& account);

} // namespace gk::domain
