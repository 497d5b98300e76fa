#pragma once

#include "domain/common/Refusal.h"

#include <QList>
#include <QString>
#include <optional>

namespace gk::domain {

// An access level the users form offers. Level 4 has no name and is not offered.
struct UserLevel {
    int level;
    QString name;
};
const QList<UserLevel>& offeredLevels();

// What `ges_up` holds after a save: a password typed anew is stored as its hash only; a
// field left empty keeps the stored hash, so editing a user's name does not wipe the
// password.
QString passwordToStore(const QString& typed, const QString& storedHash);

// A user is saved only with a level a gate knows (1 to 5; "Stopnja priviligiranosti" left
// empty would lock them out of everything) and with a password: one typed now, or the one
// stored already. The first that is missing.
std::optional<Refusal> checkUser(int level, const QString& typedPassword, const QString& storedHash);

} // namespace gk::domain
