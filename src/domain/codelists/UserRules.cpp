/*
 * Supplies the access levels a form offers, checks a user before saving and decides which password
 * hash to store. checkUser() belongs before passwordToStore(), which hands back an empty stored
 * hash without complaint.
 */
#include "domain/codelists/UserRules.h"

#include "domain/users/AccessLevels.h"
#include "domain/users/Password.h"

namespace gk::domain {

const QList<UserLevel>& offeredLevels()
{
    static const QList<UserLevel> levels{
        {1, QStringLiteral("Prodajalec")},
        {2, QStringLiteral("Fakturist")},
        {3, QStringLiteral("Poslovodja")},
        {5, QStringLiteral("Administrator")},
    };
    return levels;
}

QString passwordToStore(const QString& typed, const QString& storedHash)
{
    // Emptiness is judged on passwordText(), as in checkUser(), so both agree on whether a
    // password was typed.
    if (passwordText(typed).isEmpty())
        return storedHash;
    return hashPassword(typed);
}

std::optional<Refusal> checkUser(int level, const QString& typedPassword, const QString& storedHash)
{
    if (level < LowestLevel || level > HighestLevel)
        return Refusal{QStringLiteral("Stopnja priviligiranosti je obvezen podatek"), QStringLiteral("sto_up")};
    if (passwordText(typedPassword).isEmpty() && storedHash.trimmed().isEmpty())
        return Refusal{QStringLiteral("Geslo uporabnika je obvezen podatek"), QStringLiteral("ges_up")};
    return std::nullopt;
}

} // namespace gk::domain
