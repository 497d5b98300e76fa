/*
 * Refuses an account whose own code or synthetic account is blank, the own code first; trimming
 * makes a code of spaces count as missing.
 */
#include "domain/codelists/AccountRules.h"

namespace gk::domain {

std::optional<Refusal> checkAccount(const AccountEntry& account)
{
    if (account.sif_kon.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra Konta je obvezen podatek"), QStringLiteral("sif_kon")};
    if (account.sif_skon.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra Sintetičnega konta je obvezen podatek"), QStringLiteral("sif_skon")};
    return std::nullopt;
}

} // namespace gk::domain
