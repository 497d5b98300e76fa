#include "domain/codelists/UserRules.h"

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
    if (passwordText(typed).isEmpty())
        return storedHash;
    return hashPassword(typed);
}

} // namespace gk::domain
