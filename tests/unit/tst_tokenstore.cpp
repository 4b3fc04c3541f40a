// The login token in the preferences store: sealed on disk under a key from the keychain or the key
// file, never in the clear, and a store that cannot open it counts it as absent.
#include "support/PrefsFixture.h"

#include <QCoroFuture>
#include <QPromise>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

class TokenStoreTest : public PrefsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { makeScratch(); }
    void cleanup() { dropScratch(); }

    void tokenSealedOnDisk();
    void tokenFreshNonce();
    void tokenThatCannotBeOpened_data();
    void tokenThatCannotBeOpened();
    void keyFileOwnerOnly();
    void keychainUnavailableFallsBackToKeyFile();
    void concurrentPrepare();
    void keyAwaitedForATokenOnly();
    void tokenWithoutKey_data();
    void tokenWithoutKey();
};

void TokenStoreTest::tokenSealedOnDisk()
{
    const QString dir = freshFolder();
    const QString token = QStringLiteral(u"eyJhbGciOi.توکن-Secret/123+=");
    QString iniPath;
    {
        auto protector = TokenProtector::createForKeyFile(dir);
        auto prefs = load(dir, protector.get());
        QCoro::waitFor(prefs->setString(kToken, token));
        QCoro::waitFor(prefs->setString(QStringLiteral("AppUsername"), QStringLiteral("ali")));
        QCOMPARE(prefs->getString(kToken), token);
        iniPath = prefs->filePath();
    }
    const QByteArray onDisk = fileBytes(iniPath);
    QVERIFY(onDisk.contains("AppToken="));
    QVERIFY(!onDisk.contains(token.toUtf8()));
    QVERIFY(!onDisk.contains("Secret/123"));
    // Other keys stay readable text.
    QVERIFY(onDisk.contains("AppUsername=ali"));

    // A restart: a new protector that must find the same key, and a new store.
    auto protector = TokenProtector::createForKeyFile(dir);
    auto prefs = load(dir, protector.get());
    QCOMPARE(prefs->getString(kToken), token);
}

void TokenStoreTest::tokenFreshNonce()
{
    const QString dir = freshFolder();
    auto protector = TokenProtector::createForKeyFile(dir);
    auto prefs = load(dir, protector.get());

    const QString token = QStringLiteral("same-token");
    QCoro::waitFor(prefs->setString(kToken, token));
    const QString first = rawValue(prefs->filePath(), kToken).toString();
    QCoro::waitFor(prefs->setString(kToken, token));
    const QString second = rawValue(prefs->filePath(), kToken).toString();

    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(protector->unprotect(first), token);
    QCOMPARE(protector->unprotect(second), token);
    QCOMPARE(prefs->getString(kToken), token);
}

enum class StoredToken { AsGiven, SealedWithAnotherKey, SealedThenAltered };

void TokenStoreTest::tokenThatCannotBeOpened_data()
{
    QTest::addColumn<StoredToken>("kind");
    QTest::addColumn<QString>("given");
    QTest::newRow("plain token of an older version") << StoredToken::AsGiven << "plain-old-token";
    QTest::newRow("empty") << StoredToken::AsGiven << "";
    QTest::newRow("sealed prefix, not base64") << StoredToken::AsGiven << "sbox1:@@not base64@@";
    QTest::newRow("sealed prefix, too short") << StoredToken::AsGiven << "sbox1:AAECAwQFBgcICQ==";
    QTest::newRow("sealed prefix alone") << StoredToken::AsGiven << "sbox1:";
    QTest::newRow("sealed prefix, Persian") << StoredToken::AsGiven << QStringLiteral(u"sbox1:توکن");
    QTest::newRow("sealed with another key") << StoredToken::SealedWithAnotherKey << "token";
    QTest::newRow("sealed, then altered") << StoredToken::SealedThenAltered << "token";
}

void TokenStoreTest::tokenThatCannotBeOpened()
{
    QFETCH(StoredToken, kind);
    QFETCH(QString, given);

    const QString dir = freshFolder();
    auto protector = TokenProtector::createForKeyFile(dir);
    QCoro::waitFor(protector->prepare());

    QString stored = given;
    if (kind == StoredToken::SealedWithAnotherKey) {
        auto other = TokenProtector::createForKeyFile(freshFolder());
        QCoro::waitFor(other->prepare());
        stored = other->protect(given).value_or(QString());
        QCOMPARE(other->unprotect(stored), given);
    } else if (kind == StoredToken::SealedThenAltered) {
        const QString sealed = protector->protect(given).value_or(QString());
        const qsizetype at = sealed.size() - 6; // inside the ciphertext
        stored = sealed.left(at) + (sealed.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A')) +
                 sealed.mid(at + 1);
        QVERIFY(stored != sealed);
    }

    // The value lies in the file as an older version or another machine left it.
    QVERIFY(QDir().mkpath(dir));
    {
        QSettings ini(QDir(dir).filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        ini.setValue(kToken, stored);
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }
    // A token that cannot be opened is no token: the client must not send it as if it were one.
    auto prefs = load(dir, protector.get());
    QCOMPARE(prefs->getString(kToken), std::nullopt);
    QCOMPARE(protector->unprotect(stored), std::nullopt);
}

void TokenStoreTest::keyFileOwnerOnly()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes are a Unix matter");
#else
    const QString dir = freshFolder();
    // Even with a umask that lets everyone read new files, the key file is the owner's only.
    const mode_t previous = ::umask(0);
    auto protector = TokenProtector::createForKeyFile(dir);
    QCoro::waitFor(protector->prepare());
    ::umask(previous);

    const QString keyPath = QDir(dir).filePath(QStringLiteral("token.key"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(keyPath).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(st.st_size, off_t(32));
    // Nothing else is left behind in the folder.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("token.key")});

    // prepare() again keeps the same key.
    const QString sealed = protector->protect(QStringLiteral("t")).value_or(QString());
    const QByteArray key = fileBytes(keyPath);
    QCoro::waitFor(protector->prepare());
    QCOMPARE(protector->unprotect(sealed), QStringLiteral("t"));
    QCOMPARE(fileBytes(keyPath), key);
#endif
}

void TokenStoreTest::keychainUnavailableFallsBackToKeyFile()
{
    const QString dir = freshFolder();
    auto protector = TokenProtector::createDefault(dir);
    auto prefs = load(dir, protector.get());
    QCoro::waitFor(prefs->setString(kToken, QStringLiteral("tok")));
    QCOMPARE(prefs->getString(kToken), QStringLiteral("tok"));

#ifndef Q_OS_WIN
    // The key went to the key file: a protector that reads only the key file opens the token.
    QVERIFY(QFile::exists(QDir(dir).filePath(QStringLiteral("token.key"))));
    auto fromFile = TokenProtector::createForKeyFile(dir);
    auto restarted = load(dir, fromFile.get());
    QCOMPARE(restarted->getString(kToken), QStringLiteral("tok"));

    // And the default protector keeps using that key file on the next start.
    auto again = TokenProtector::createDefault(dir);
    QCoro::waitFor(again->prepare());
    QCOMPARE(again->unprotect(rawValue(prefs->filePath(), kToken).toString()), QStringLiteral("tok"));
#endif
}

void TokenStoreTest::concurrentPrepare()
{
    // Two parts of the client ask for the key at once; the second must not go on before the key is ready.
    const QString dir = freshFolder();
    auto protector = TokenProtector::createDefault(dir);
    auto first = protector->prepare();
    auto second = protector->prepare();
    QCoro::waitFor(second);
    const auto sealed = protector->protect(QStringLiteral("tok"));
    QVERIFY(sealed);
    QCoro::waitFor(first);
    QCOMPARE(protector->unprotect(*sealed), QStringLiteral("tok"));
}

namespace {

// A protector whose key comes only when the test says so, as a desktop keychain that answers late.
class LateKeyProtector : public TokenProtector
{
public:
    QCoro::Task<> prepare() override
    {
        if (!m_ready) {
            QFuture<void> ready = m_key.future();
            co_await ready;
        }
    }
    void keyArrives()
    {
        m_ready = true;
        m_key.start();
        m_key.finish();
    }
    std::optional<QString> protect(const QString &plain) override
    {
        if (!m_ready)
            return std::nullopt;
        return QStringLiteral("sealed:") + plain;
    }
    std::optional<QString> unprotect(const QString &stored) override
    {
        if (!m_ready || !stored.startsWith(QLatin1String("sealed:")))
            return std::nullopt;
        return stored.mid(7);
    }

private:
    bool m_ready = false;
    QPromise<void> m_key;
};

} // namespace

void TokenStoreTest::keyAwaitedForATokenOnly()
{
    // A store without a token is there at once, before the key: the first screen does not wait for the
    // keychain. A token stored meanwhile waits for the key and is sealed with it.
    const QString dir = freshFolder();
    {
        LateKeyProtector protector;
        auto loading = Preferences::load(dir, &protector);
        QVERIFY(loading.isReady());
        std::unique_ptr<Preferences> prefs = QCoro::waitFor(loading);
        QVERIFY(prefs);
        QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("AppUsername"), QStringLiteral("sara"))));
        auto storing = prefs->setString(kToken, QStringLiteral("tok"));
        QVERIFY(!storing.isReady());
        protector.keyArrives();
        QVERIFY(QCoro::waitFor(storing));
        QCOMPARE(prefs->getString(kToken), QStringLiteral("tok"));
    }
    // With a token stored, the store waits for the key that opens it.
    LateKeyProtector protector;
    auto loading = Preferences::load(dir, &protector);
    QVERIFY(!loading.isReady());
    protector.keyArrives();
    std::unique_ptr<Preferences> prefs = QCoro::waitFor(loading);
    QCOMPARE(prefs->getString(kToken), QStringLiteral("tok"));
    QCOMPARE(prefs->getString(QStringLiteral("AppUsername")), QStringLiteral("sara"));
}

enum class KeyTrouble { NoProtector, KeyFileOfSize, KeyFileIsFolder };

void TokenStoreTest::tokenWithoutKey_data()
{
    QTest::addColumn<KeyTrouble>("trouble");
    QTest::addColumn<int>("keyFileSize");
    QTest::newRow("no protector") << KeyTrouble::NoProtector << 0;
    QTest::newRow("empty key file") << KeyTrouble::KeyFileOfSize << 0;
    QTest::newRow("key file one byte short") << KeyTrouble::KeyFileOfSize << 31;
    QTest::newRow("key file one byte long") << KeyTrouble::KeyFileOfSize << 33;
    QTest::newRow("key file twice the size") << KeyTrouble::KeyFileOfSize << 64;
    QTest::newRow("key file is a folder") << KeyTrouble::KeyFileIsFolder << 0;
}

void TokenStoreTest::tokenWithoutKey()
{
    QFETCH(KeyTrouble, trouble);
    QFETCH(int, keyFileSize);

    const QString dir = freshFolder();
    QVERIFY(QDir().mkpath(dir));
    const QString keyPath = QDir(dir).filePath(QStringLiteral("token.key"));
    QByteArray badKey(keyFileSize, '\x5a');
    if (trouble == KeyTrouble::KeyFileOfSize) {
        QFile file(keyPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(badKey);
    } else if (trouble == KeyTrouble::KeyFileIsFolder) {
        QVERIFY(QDir().mkpath(keyPath));
    }

    // An older token is on disk, sealed with a key this machine no longer has.
    const QString oldSealed =
        QStringLiteral("sbox1:") + QString::fromLatin1(QByteArray(60, '\x01').toBase64());
    {
        QSettings ini(QDir(dir).filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        ini.setValue(kToken, oldSealed);
    }

    std::unique_ptr<TokenProtector> protector;
    if (trouble != KeyTrouble::NoProtector)
        protector = TokenProtector::createForKeyFile(dir);
    PrefsLog log;
    auto prefs = load(dir, protector.get());
    QCOMPARE(prefs->getString(kToken), std::nullopt);

    const bool stored = QCoro::waitFor(prefs->setString(kToken, QStringLiteral("secret-token")));
    QCoro::waitFor(prefs->setString(QStringLiteral("AppUsername"), QStringLiteral("ali")));
    const QByteArray onDisk = fileBytes(prefs->filePath());
    QVERIFY(!onDisk.contains("secret-token"));
    QCOMPARE(prefs->getString(QStringLiteral("AppUsername")), QStringLiteral("ali"));
    QVERIFY(!log.lines().isEmpty());
    QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("secret-token")));

    if (trouble == KeyTrouble::NoProtector) {
        // Without a key the token is kept for nobody: not in the clear, and the old one is gone too.
        QVERIFY(!stored);
        QVERIFY(!onDisk.contains("AppToken"));
        QVERIFY(!prefs->getString(kToken));
        return;
    }
    // A broken key file is put aside as it was, and a new key keeps the new token for the next start.
    QVERIFY(stored);
    const QString aside = keyPath + QStringLiteral(".broken");
    QVERIFY(QFileInfo::exists(aside));
    if (trouble == KeyTrouble::KeyFileOfSize)
        QCOMPARE(fileBytes(aside), badKey);
    QCOMPARE(QFileInfo(keyPath).size(), qint64(32));
    QCOMPARE(load(dir, TokenProtector::createForKeyFile(dir).get())->getString(kToken),
             QStringLiteral("secret-token"));
}

QTEST_GUILESS_MAIN(TokenStoreTest)
#include "tst_tokenstore.moc"
