#pragma once

#include <QByteArray>
#include <QString>

namespace lumivoke::sim {

// Tokens and passwords of the simulated peers. Nothing here keeps a token or a password in the clear:
// passwords become libsodium password hashes, tokens become keyed digests.
class SimSecrets
{
public:
    // Initialises libsodium; false when it cannot be used.
    static bool init();

    SimSecrets(); // picks a fresh random key for token digests

    // A fresh random token: 32 random bytes as 64 lower-case hex digits.
    static QString newToken();
    // The keyed digest under which a token is remembered (BLAKE2b, 32 bytes, key of this instance).
    QByteArray tokenDigest(const QString &token) const;

    // crypto_pwhash_str (interactive limits) of the UTF-8 password; empty on failure.
    static QByteArray hashPassword(const QString &password);
    static bool verifyPassword(const QByteArray &hash, const QString &password);

private:
    QByteArray m_digestKey;
};

} // namespace lumivoke::sim
