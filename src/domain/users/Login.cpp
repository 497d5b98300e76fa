/*
 * Looks a user up by code, checks the password and returns the stored code and level. A blank
 * code, an unknown code and a wrong password all give the same empty result, so the caller cannot
 * tell them apart.
 */
#include "domain/users/Login.h"

#include "domain/users/Password.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

namespace gk::domain {

std::optional<LoggedInUser> authenticate(engine::Workspace& ws, const QString& code, const QString& typedPassword)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    engine::Cursor users(ws, QStringLiteral("SIFRANTI"), QStringLiteral("UPOR"));
    users.setOrder(QStringLiteral("sif_up"));
    if (!users.seek({engine::Value(code)}))
        return std::nullopt;
    if (!verifyPassword(typedPassword, users.text(QStringLiteral("ges_up"))))
        return std::nullopt;
    return LoggedInUser{users.text(QStringLiteral("sif_up")), static_cast<int>(users.value(QStringLiteral("sto_up")).toInteger())};
}

} // namespace gk::domain
