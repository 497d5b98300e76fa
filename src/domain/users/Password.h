#pragma once

#include <QString>

namespace gk::domain {

// Passwords are kept only as salted Argon2id hashes of the upper-cased, trimmed text, since
// the login form turns letters to upper case as they are typed and ignores surrounding blanks.
QString hashPassword(const QString& typed);
// True only when the typed text, prepared the same way, gives the stored hash.
bool verifyPassword(const QString& typed, const QString& storedHash);
// The text a password is hashed from.
QString passwordText(const QString& typed);

} // namespace gk::domain
