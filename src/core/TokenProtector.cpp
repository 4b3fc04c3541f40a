#include "core/TokenProtector.h"

#include "core/Preferences.h"

#include <algorithm>
#include <array>
#include <vector>
#include <chrono>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <QTemporaryFile>
#include <sodium.h>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// After windows.h, whose types it needs (a block of its own, so that sorting keeps the order).
#include <wincrypt.h>
#else
#include <qt6keychain/keychain.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

constexpr char kBoxPrefix[] = "sbox1:";
constexpr char kKeyFileName[] = "token.key";
constexpr qsizetype kKeySize = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacSize = crypto_secretbox_MACBYTES;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The bytes after `prefix` in `stored`, base64-decoded; nothing when `stored` is not of that form.
std::optional<QByteArray> decodeSealed(const QString &stored, QLatin1String prefix)
{
    if (!stored.startsWith(prefix))
        return std::nullopt;
    const QString encoded = stored.mid(prefix.size());
    for (const QChar c : encoded) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// The key lives in the desktop keychain when there is one, else in a per-user key file of mode 0600.
// The keychain's key wins when both exist; a key-file key moves into a keychain that has none yet. A
// token sealed with the other key still opens, so a keychain that answered late at one start loses
// nothing. A broken key file is put aside and replaced.
class SecretBoxProtector final : public TokenProtector
{
public:
    SecretBoxProtector(QString keyFileDir, bool useKeychain)
        : m_keyFileDir(std::move(keyFileDir)), m_useKeychain(useKeychain)
    {}

    ~SecretBoxProtector() override
    {
        for (Key &key : m_keys)
            sodium_memzero(key.data(), key.size());
    }

    QCoro::Task<> prepare() override;
    std::optional<QString> protect(const QString &plain) override;
    std::optional<QString> unprotect(const QString &stored) override;

private:
    enum class State { Idle, Preparing, Done };
    enum class KeyFile { Missing, Loaded, Refused };

    QCoro::Task<> findKey();
    QString keyFilePath() const { return QDir(m_keyFileDir).filePath(QLatin1String(kKeyFileName)); }
    KeyFile readKeyFile(Key &key);
    bool createKeyFile(Key &key);
    void putKeyFileAside();
#ifndef Q_OS_WIN
    QCoro::Task<std::optional<Key>> keyFromKeychain(const Key *keyFileKey);
    QCoro::Task<std::optional<QKeychain::Error>> runKeychainJob(QKeychain::Job *job);
    void releaseJob();
    // The running keychain job; deleting it with the protector cuts the connection that would resume
    // a waiting step.
    std::unique_ptr<QKeychain::Job> m_job;
#endif

    QString m_keyFileDir;
    bool m_useKeychain;
    State m_state = State::Idle;
    QPromise<void> m_prepared;
    std::vector<Key> m_keys; // the first seals; every one may open
};

QCoro::Task<> SecretBoxProtector::prepare()
{
    if (m_state == State::Done)
        co_return;
    if (m_state == State::Preparing) {
        // A second caller waits for the first one's result instead of looking for a key again.
        QFuture<void> done = m_prepared.future();
        co_await done;
        co_return;
    }
    m_state = State::Preparing;
    m_prepared.start();
    co_await findKey();
    m_state = State::Done;
    m_prepared.finish();
}

QCoro::Task<> SecretBoxProtector::findKey()
{
    if (!sodiumReady()) {
        qCWarning(lcPrefs) << "libsodium could not start; the login token will not be kept";
        co_return;
    }
    Key fileKey{};
    KeyFile keyFile = readKeyFile(fileKey);
#ifndef Q_OS_WIN
    if (m_useKeychain) {
        const std::optional<Key> fromKeychain =
            co_await keyFromKeychain(keyFile == KeyFile::Loaded ? &fileKey : nullptr);
        if (fromKeychain) {
            m_keys.push_back(*fromKeychain);
            if (keyFile == KeyFile::Loaded) {
                if (sodium_memcmp(fileKey.data(), fromKeychain->data(), fileKey.size()) == 0) {
                    // The key file's key is in the keychain now: the file is no longer needed.
                    if (!QFile::remove(keyFilePath()))
                        qCWarning(lcPrefs).noquote() << "could not remove the key file" << keyFilePath();
                } else {
                    m_keys.push_back(fileKey); // opens a token sealed while the keychain was away
                }
            }
            sodium_memzero(fileKey.data(), fileKey.size());
            co_return;
        }
    }
#endif
    if (keyFile == KeyFile::Refused) {
        putKeyFileAside();
        keyFile = readKeyFile(fileKey);
    }
    if (keyFile == KeyFile::Missing && createKeyFile(fileKey))
        keyFile = KeyFile::Loaded;
    if (keyFile == KeyFile::Loaded)
        m_keys.push_back(fileKey);
    else
        qCWarning(lcPrefs) << "no key for the login token; it will not be kept between sessions";
    sodium_memzero(fileKey.data(), fileKey.size());
}

SecretBoxProtector::KeyFile SecretBoxProtector::readKeyFile(Key &key)
{
    const QFileInfo info(keyFilePath());
    if (!info.exists() && !info.isSymLink())
        return KeyFile::Missing;
    if (!info.isFile() || info.size() != kKeySize) {
        qCWarning(lcPrefs).noquote() << "the key file" << info.filePath() << "is not a key of the right size";
        return KeyFile::Refused;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char *>(key.data()), kKeySize) != kKeySize) {
        sodium_memzero(key.data(), key.size());
        qCWarning(lcPrefs).noquote() << "the key file" << info.filePath()
                                     << "could not be read:" << file.errorString();
        return KeyFile::Refused;
    }
    const auto othersMayAccess = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                 QFile::WriteOther | QFile::ExeOther;
    if (file.permissions() & othersMayAccess) {
        qCWarning(lcPrefs).noquote() << "the key file" << info.filePath()
                                     << "was open to other users; it is now readable by its owner only";
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return KeyFile::Loaded;
}

void SecretBoxProtector::putKeyFileAside()
{
    // Kept for the user to look at, under a name of its own; a new key takes its place.
    const QDir dir(m_keyFileDir);
    const QString name = QLatin1String(kKeyFileName);
    QString aside = name + QLatin1String(".broken");
    for (int n = 2; dir.exists(aside); ++n)
        aside = name + QLatin1String(".broken-") + QString::number(n);
    if (QDir(m_keyFileDir).rename(name, aside))
        qCWarning(lcPrefs).noquote() << "the key file was put aside as" << dir.filePath(aside);
    else
        qCWarning(lcPrefs).noquote() << "could not put the key file" << keyFilePath() << "aside";
}

bool SecretBoxProtector::createKeyFile(Key &key)
{
    const QString path = keyFilePath();
    if (!QDir().mkpath(m_keyFileDir)) {
        qCWarning(lcPrefs).noquote() << "could not create the folder" << m_keyFileDir << "for the key file";
        return false;
    }
    randombytes_buf(key.data(), key.size());

    // QTemporaryFile creates its file with O_CREAT|O_EXCL and mode 0600, so the key is never readable by
    // anyone else; the file takes its final name only once the key is complete on disk, and the rename
    // never replaces a key file that another instance wrote meanwhile.
    QString tmpPath;
    QString error;
    bool written = false;
    {
        // Windows renames a file only once nothing holds it open: the temporary file object goes first.
        QTemporaryFile tmp(path + QStringLiteral(".XXXXXX"));
        tmp.setAutoRemove(false);
        if (!tmp.open()) {
            qCWarning(lcPrefs).noquote() << "could not create the key file" << path << ":" << tmp.errorString();
            sodium_memzero(key.data(), key.size());
            return false;
        }
        tmpPath = tmp.fileName();
        written = tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
                  tmp.write(reinterpret_cast<const char *>(key.data()), kKeySize) == kKeySize && tmp.flush();
#ifdef Q_OS_UNIX
        written = written && ::fsync(tmp.handle()) == 0;
#endif
        if (!written)
            error = tmp.errorString();
    }
    if (written) {
        QFile complete(tmpPath);
        if (complete.rename(path))
            return true;
        error = complete.errorString();
    }

    QFile::remove(tmpPath);
    sodium_memzero(key.data(), key.size());
    if (written && readKeyFile(key) == KeyFile::Loaded)
        return true; // another instance made the key file first
    qCWarning(lcPrefs).noquote() << "could not write the key file" << path << ":" << error;
    return false;
}

#ifndef Q_OS_WIN

constexpr char kKeychainService[] = "Lumivoke";
constexpr char kKeychainKey[] = "token-key";
// A keychain backend that does not answer must not hold up start-up: the key file takes over.
constexpr auto kKeychainTimeout = 5s;

// Runs `job` (now owned by the protector) to its end; its error, or nothing when it did not finish in time.
QCoro::Task<std::optional<QKeychain::Error>> SecretBoxProtector::runKeychainJob(QKeychain::Job *job)
{
    m_job.reset(job);
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never the plain-text fallback of QtKeychain
    job->setKey(QString::fromLatin1(kKeychainKey));
    job->start(); // queued: the job finishes only after the wait below has connected
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    if (!finished) {
        releaseJob();
        co_return std::nullopt;
    }
    co_return job->error();
}

void SecretBoxProtector::releaseJob()
{
    // We are inside the job's own signal delivery here, so it goes at the next turn of the event loop.
    if (m_job)
        m_job.release()->deleteLater();
}

QCoro::Task<std::optional<Key>> SecretBoxProtector::keyFromKeychain(const Key *keyFileKey)
{
    auto *read = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeychainService));
    const std::optional<QKeychain::Error> readError = co_await runKeychainJob(read);
    if (!readError) {
        qCWarning(lcPrefs) << "the keychain did not answer in time; using the key file";
        co_return std::nullopt;
    }
    if (*readError == QKeychain::NoError) {
        QByteArray stored = read->binaryData();
        releaseJob();
        if (stored.size() != kKeySize) {
            qCWarning(lcPrefs) << "the key in the keychain has the wrong size; using the key file";
            co_return std::nullopt;
        }
        Key key;
        memcpy(key.data(), stored.constData(), key.size());
        sodium_memzero(stored.data(), size_t(stored.size()));
        co_return key;
    }
    if (*readError != QKeychain::EntryNotFound) {
        qCInfo(lcPrefs).noquote().nospace() << "no keychain (" << read->errorString() << "); using the key file";
        releaseJob();
        co_return std::nullopt;
    }
    releaseJob();

    // The keychain has no key yet: the key file's key moves there, or a new key is made.
    Key key;
    if (keyFileKey)
        key = *keyFileKey;
    else
        randombytes_buf(key.data(), key.size());
    QByteArray keyBytes(reinterpret_cast<const char *>(key.data()), kKeySize);
    auto *write = new QKeychain::WritePasswordJob(QString::fromLatin1(kKeychainService));
    write->setBinaryData(keyBytes);
    sodium_memzero(keyBytes.data(), size_t(keyBytes.size()));
    const std::optional<QKeychain::Error> writeError = co_await runKeychainJob(write);
    if (writeError && *writeError == QKeychain::NoError) {
        releaseJob();
        co_return key;
    }
    if (writeError)
        qCInfo(lcPrefs).noquote() << "the keychain refused the key (" << write->errorString()
                                  << "); using the key file";
    else
        qCWarning(lcPrefs) << "the keychain did not answer in time; using the key file";
    releaseJob();
    sodium_memzero(key.data(), key.size());
    co_return std::nullopt;
}

#endif // !Q_OS_WIN

std::optional<QString> SecretBoxProtector::protect(const QString &plain)
{
    if (m_keys.empty())
        return std::nullopt;
    QByteArray message = plain.toUtf8();
    QByteArray box(kNonceSize + kMacSize + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, kNonceSize);
    crypto_secretbox_easy(nonce + kNonceSize, reinterpret_cast<const unsigned char *>(message.constData()),
                          quint64(message.size()), nonce, m_keys.front().data());
    if (!message.isEmpty())
        sodium_memzero(message.data(), size_t(message.size()));
    return QString::fromLatin1(kBoxPrefix) + QString::fromLatin1(box.toBase64());
}

std::optional<QString> SecretBoxProtector::unprotect(const QString &stored)
{
    if (m_keys.empty())
        return std::nullopt;
    const auto box = decodeSealed(stored, QLatin1String(kBoxPrefix));
    if (!box || box->size() < kNonceSize + kMacSize)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box->constData());
    QByteArray message(box->size() - kNonceSize - kMacSize, Qt::Uninitialized);
    const auto opens = [&](const Key &key) {
        return crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), nonce + kNonceSize,
                                          quint64(box->size() - kNonceSize), nonce, key.data()) == 0;
    };
    if (std::none_of(m_keys.begin(), m_keys.end(), opens))
        return std::nullopt;
    QString plain = QString::fromUtf8(message);
    if (!message.isEmpty())
        sodium_memzero(message.data(), size_t(message.size()));
    return plain;
}

#ifdef Q_OS_WIN

constexpr char kDpapiPrefix[] = "dpapi:";
// Ties the sealed token to this program, so another program of the same user cannot open it by chance.
constexpr char kDpapiEntropy[] = "Lumivoke/AppToken";

// DPAPI in user scope: only the same Windows user on the same machine can open the token. No key to keep.
class DpapiProtector final : public TokenProtector
{
public:
    QCoro::Task<> prepare() override { co_return; }

    std::optional<QString> protect(const QString &plain) override
    {
        QByteArray message = plain.toUtf8();
        QByteArray entropyBytes(kDpapiEntropy);
        DATA_BLOB in{DWORD(message.size()), reinterpret_cast<BYTE *>(message.data())};
        DATA_BLOB entropy{DWORD(entropyBytes.size()), reinterpret_cast<BYTE *>(entropyBytes.data())};
        DATA_BLOB out{0, nullptr};
        const BOOL ok =
            CryptProtectData(&in, L"Lumivoke", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
        if (!message.isEmpty())
            SecureZeroMemory(message.data(), size_t(message.size()));
        if (!ok) {
            qCWarning(lcPrefs) << "DPAPI could not seal the login token, error" << GetLastError();
            return std::nullopt;
        }
        const QByteArray sealed(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
        LocalFree(out.pbData);
        return QString::fromLatin1(kDpapiPrefix) + QString::fromLatin1(sealed.toBase64());
    }

    std::optional<QString> unprotect(const QString &stored) override
    {
        auto sealed = decodeSealed(stored, QLatin1String(kDpapiPrefix));
        if (!sealed || sealed->isEmpty())
            return std::nullopt;
        QByteArray entropyBytes(kDpapiEntropy);
        DATA_BLOB in{DWORD(sealed->size()), reinterpret_cast<BYTE *>(sealed->data())};
        DATA_BLOB entropy{DWORD(entropyBytes.size()), reinterpret_cast<BYTE *>(entropyBytes.data())};
        DATA_BLOB out{0, nullptr};
        if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        const QString plain =
            QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
        if (out.cbData)
            SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }
};

#endif // Q_OS_WIN

} // namespace

std::unique_ptr<TokenProtector> TokenProtector::createDefault(const QString &keyFileDir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(keyFileDir);
    return std::make_unique<DpapiProtector>();
#else
    return std::make_unique<SecretBoxProtector>(keyFileDir, true);
#endif
}

std::unique_ptr<TokenProtector> TokenProtector::createForKeyFile(const QString &keyFileDir)
{
    return std::make_unique<SecretBoxProtector>(keyFileDir, false);
}
