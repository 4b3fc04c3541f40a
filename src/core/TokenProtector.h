#pragma once

#include <memory>
#include <optional>
#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Seals the login token for the current user before it is stored, and opens it again.
// Windows: DPAPI in user scope. Elsewhere: libsodium crypto_secretbox with a random key held by the
// desktop keychain (QtKeychain), or, with no keychain backend, in a per-user key file of mode 0600; a
// broken key file is put aside (token.key.broken) and replaced.
class TokenProtector
{
public:
    virtual ~TokenProtector() = default;
    // Gets the key ready (reads or creates it). Started when the store loads, and waited for there only
    // when a token is stored; a later call waits for the first one's end, then does nothing more.
    virtual QCoro::Task<> prepare() = 0;
    // The protected text to store; a fresh nonce on every call. Nothing when no key could be had: the
    // token is then not stored at all (never in the clear).
    virtual std::optional<QString> protect(const QString &plain) = 0;
    // The plain token, or nothing when `stored` cannot be opened.
    virtual std::optional<QString> unprotect(const QString &stored) = 0;

    // The protector for this platform; `keyFileDir` holds the key file when no keychain answers.
    static std::unique_ptr<TokenProtector> createDefault(const QString &keyFileDir);
    // The libsodium protector with its key in `<keyFileDir>/token.key` only, never asking a keychain.
    static std::unique_ptr<TokenProtector> createForKeyFile(const QString &keyFileDir);
};
