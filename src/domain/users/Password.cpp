/*
 * Turns typed passwords into hashes and checks them with libsodium. Hashing and checking both go
 * through passwordText, so a change to that preparation would make existing hashes stop matching.
 */
#include "domain/users/Password.h"

#include "engine/Error.h"

#include <sodium.h>

namespace gk::domain {

namespace {

void ensureSodium()
{
    // The static runs sodium_init once per process. It returns 1 when the library is already
    // initialised, which counts as ready too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw engine::EngineError(QStringLiteral("Knjižnice za gesla ni mogoče pripraviti."));
}

} // namespace

QString passwordText(const QString& typed)
{
    return typed.trimmed().toUpper();
}

QString hashPassword(const QString& typed)
{
    ensureSodium();
    const QByteArray text = passwordText(typed).toUtf8();
    // The resulting string carries its own salt and cost settings, so verifying needs nothing else
    // stored.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, text.constData(), static_cast<unsigned long long>(text.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw engine::EngineError(QStringLiteral("Za izračun gesla ni dovolj pomnilnika."));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& typed, const QString& storedHash)
{
    ensureSodium();
    const QByteArray stored = storedHash.trimmed().toLatin1();
    // The limit counts the closing zero byte, so a usable hash is shorter than it.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray text = passwordText(typed).toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), text.constData(), static_cast<unsigned long long>(text.size()))
           == 0;
}

} // namespace gk::domain
