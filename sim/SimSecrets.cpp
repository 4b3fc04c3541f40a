/*
 * Turns passwords into salted hashes and tokens into keyed digests, so that callers can store and
 * compare derived values only. Each hashing call works on its own UTF-8 copy of the secret, which
 * is wiped on the way out. Libsodium has to be initialised first: the constructor and dummyHash()
 * see to that themselves, while the other static functions leave it to the caller.
 */
#include "SimSecrets.h"

#include <sodium.h>

#include <atomic>

namespace lumivoke::sim {

namespace {

// A UTF-8 copy of a secret that is wiped when it goes out of scope.
class SecretBytes
{
public:
    // Detaching makes this object the sole owner of the buffer, so the destructor wipes the very
    // bytes that were used and not a fresh copy of them.
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) { m_bytes.detach(); }
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

std::atomic<quint64> g_verifications{0};

} // namespace

bool SimSecrets::init()
{
    // sodium_init gives 0 the first time and 1 when it was done before, so repeated calls succeed;
    // -1 is the failure.
    return sodium_init() >= 0;
}

SimSecrets::SimSecrets() : m_digestKey(crypto_generichash_KEYBYTES, Qt::Uninitialized)
{
    init();
    randombytes_buf(m_digestKey.data(), size_t(m_digestKey.size()));
}

QString SimSecrets::newToken()
{
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    const QString token = QString::fromLatin1(hex);
    sodium_memzero(raw, sizeof raw);
    sodium_memzero(hex, sizeof hex);
    return token;
}

QByteArray SimSecrets::tokenDigest(const QString &token) const
{
    const SecretBytes bytes(token);
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                       reinterpret_cast<const unsigned char *>(m_digestKey.constData()),
                       size_t(m_digestKey.size()));
    return out;
}

QByteArray SimSecrets::hashPassword(const QString &password)
{
    const SecretBytes bytes(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // The text carries its own random salt and limits, so two hashes of one password differ and
    // must be checked with verifyPassword, not compared.
    return QByteArray(out);
}

bool SimSecrets::verifyPassword(const QByteArray &hash, const QString &password)
{
    // An empty hash, which hashPassword returns on failure, matches no password and is not
    // counted.
    if (hash.isEmpty())
        return false;
    const SecretBytes bytes(password);
    ++g_verifications;
    return crypto_pwhash_str_verify(hash.constData(), bytes.data(), bytes.size()) == 0;
}

bool SimSecrets::verifyAgainstDummy(const QString &password)
{
    verifyPassword(dummyHash(), password);
    return false;
}

const QByteArray &SimSecrets::dummyHash()
{
    static const QByteArray hash = [] {
        init();
        return hashPassword(newToken());
    }();
    return hash;
}

quint64 SimSecrets::verificationCount()
{
    return g_verifications.load();
}

} // namespace lumivoke::sim
