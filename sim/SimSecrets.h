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
    // For a user name that has no account: runs the same verification against a hash of a random
    // password, so that an unknown user name costs as much as a wrong password. Always false.
    static bool verifyAgainstDummy(const QString &password);
    // A hash made like hashPassword's, once per process (the first call pays for it).
    static const QByteArray &dummyHash();

    // How many password verifications have run in this process; tests compare it around a request.
    static quint64 verificationCount();

private:
    QByteArray m_digestKey;
};

} // namespace lumivoke::sim
