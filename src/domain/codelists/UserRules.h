#pragma once

#include <QList>
#include <QString>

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

} // namespace gk::domain
