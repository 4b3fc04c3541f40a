// The preferences store: values survive on disk exactly as given, nothing happens before the store has
// loaded, and the login token never lies in the preferences file in the clear.
#include "core/AppContext.h"
#include "core/Preferences.h"
#include "core/TokenProtector.h"

#include <memory>
#include <mutex>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPromise>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QString kToken = QStringLiteral("AppToken");

// Collects what the client logs under "lumivoke.prefs" while it lives.
class PrefsLog
{
public:
    PrefsLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&PrefsLog::handle);
    }
    ~PrefsLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (!s_current)
            return;
        if (context.category && QByteArray(context.category) == "lumivoke.prefs") {
            std::lock_guard lock(s_current->m_mutex);
            s_current->m_lines << message;
        }
        if (s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline PrefsLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A device-list message of about 3 MB: the largest value the client stores.
QString largeDeviceList()
{
    QString json = QStringLiteral(R"({"type":"ongetswitches","data":[)");
    for (int i = 0; json.size() < 3'000'000; ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += QStringLiteral(u"{\"chipid\":\"%1\",\"name\":\"کلید\u200cهای آشپزخانه %1\","
                               u"\"relays\":[{\"n\":1,\"on\":true},{\"n\":2,\"on\":false}],"
                               u"\"note\":\"a, b; c = d\\n\\\"q\\\" \\\\ e\"}")
                    .arg(i);
    }
    json += QStringLiteral("]}");
    return json;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The text stored under `key`, as it lies in the file (no unsealing).
QVariant rawValue(const QString &iniPath, const QString &key)
{
    return QSettings(iniPath, QSettings::IniFormat).value(key);
}

} // namespace

class PreferencesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void beforeLoad();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void removeAndClear();
    void largeValueChangesHands();
    void tokenSealedOnDisk();
    void tokenFreshNonce();
    void tokenThatCannotBeOpened_data();
    void tokenThatCannotBeOpened();
    void keyFileOwnerOnly();
    void storeOwnerOnly();
    void keychainUnavailableFallsBackToKeyFile();
    void concurrentPrepare();
    void keyAwaitedForATokenOnly();
    void tokenWithoutKey_data();
    void tokenWithoutKey();
    void failedWriteLogged();

private:
    // A new, not yet existing folder inside the case's scratch folder.
    QString freshFolder();
    std::unique_ptr<Preferences> load(const QString &dir, TokenProtector *protector)
    {
        return QCoro::waitFor(Preferences::load(dir, protector));
    }
    // The store as a restarted client sees it: the file copied to a folder no store has opened yet.
    std::unique_ptr<Preferences> reloadCopy(const Preferences &prefs, TokenProtector *protector);

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<AppContext> m_ctx;
    int m_folders = 0;
};

void PreferencesTest::initTestCase()
{
    // No desktop keychain for the tests, whatever the machine has: the key file takes over.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

void PreferencesTest::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    m_ctx = std::make_unique<AppContext>();
}

void PreferencesTest::cleanup()
{
    m_ctx.reset();
    m_scratch.reset();
}

QString PreferencesTest::freshFolder()
{
    return m_scratch->filePath(QStringLiteral("config-%1/Lumivoke").arg(++m_folders));
}

std::unique_ptr<Preferences> PreferencesTest::reloadCopy(const Preferences &prefs, TokenProtector *protector)
{
    // Everything the store keeps in its folder: preferences.ini and the files of large values.
    const QString dir = freshFolder();
    const QDir from = QFileInfo(prefs.filePath()).dir();
    if (!QDir().mkpath(dir))
        return nullptr;
    QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(dir).filePath(from.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return nullptr;
    }
    return load(dir, protector);
}

void PreferencesTest::beforeLoad()
{
    const QString dir = freshFolder();
    {
        auto seeded = load(dir, nullptr);
        QCoro::waitFor(seeded->setString(QStringLiteral("Email"), QStringLiteral("ali@example.com")));
    }

    // The store is on disk but the client has not loaded it yet.
    QVERIFY(!m_ctx->prefs());
    QVERIFY(!m_ctx->prefGet(QStringLiteral("Email")));
    QCoro::waitFor(m_ctx->prefSet(QStringLiteral("AppUsername"), QStringLiteral("ali")));
    QCoro::waitFor(m_ctx->prefRemove(QStringLiteral("Email")));
    QCoro::waitFor(m_ctx->prefClear());
    QVERIFY(!m_ctx->prefGet(QStringLiteral("AppUsername")));

    auto prefs = load(dir, nullptr);
    QVERIFY(prefs);
    QCOMPARE(prefs->getString(QStringLiteral("Email")), QStringLiteral("ali@example.com"));
    QVERIFY(!prefs->getString(QStringLiteral("AppUsername")));

    // Once loaded, the same calls reach the file.
    m_ctx->setPrefs(std::move(prefs));
    const Preferences &loaded = *m_ctx->prefs();
    QCOMPARE(m_ctx->prefGet(QStringLiteral("Email")), QStringLiteral("ali@example.com"));
    QCoro::waitFor(m_ctx->prefSet(QStringLiteral("AppUsername"), QStringLiteral("ali")));
    QCoro::waitFor(m_ctx->prefRemove(QStringLiteral("Email")));
    auto restarted = reloadCopy(loaded, nullptr);
    QVERIFY(restarted);
    QCOMPARE(restarted->getString(QStringLiteral("AppUsername")), QStringLiteral("ali"));
    QVERIFY(!restarted->getString(QStringLiteral("Email")));
    QCoro::waitFor(m_ctx->prefClear());
    QVERIFY(!m_ctx->prefGet(QStringLiteral("AppUsername")));
}

void PreferencesTest::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("flag") << "IsloggedIn"
                          << "1";
    QTest::newRow("Persian with ZWNJ")
        << "AppUsername" << QStringLiteral(u"علی‌رضا می\u200cخواهد");
    QTest::newRow("commas look like a list") << "Email"
                                             << "a,b, c ,d";
    QTest::newRow("one comma at the end") << "Email"
                                          << "only,";
    QTest::newRow("newlines") << "Mobile"
                              << "line one\nline two\r\nthree\n";
    QTest::newRow("quotes") << "AppUsername"
                            << R"("quoted" and 'single' and \"escaped\")";
    QTest::newRow("= and ;") << "Email"
                             << "a=b; c=d;";
    QTest::newRow("leading and trailing spaces") << "AppUsername"
                                                 << "  padded  ";
    QTest::newRow("empty") << "Mobile"
                           << "";
    QTest::newRow("backslashes and tab") << "AppUsername"
                                         << "C:\\Users\\ali\t\\x41";
    QTest::newRow("looks like a typed value") << "IsAdmin"
                                              << "@ByteArray(true)";
    QTest::newRow("looks like a section") << "Email"
                                          << "[General]\n#not a comment";
    QTest::newRow("whole device list") << "devices" << largeDeviceList();
}

void PreferencesTest::valuesRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    // The folder does not exist yet: loading creates it.
    auto prefs = load(freshFolder(), nullptr);
    QVERIFY(prefs);
    QCoro::waitFor(prefs->setString(key, value));
    QCOMPARE(prefs->getString(key), value);

    auto restarted = reloadCopy(*prefs, nullptr);
    QVERIFY(restarted);
    const auto reread = restarted->getString(key);
    QVERIFY(reread);
    QCOMPARE(reread->size(), value.size());
    QVERIFY(*reread == value);

    // The key is written as given, in its own case (large values live in files of their own).
    if (value.size() < 16 * 1024)
        QVERIFY(fileBytes(prefs->filePath()).contains(key.toUtf8() + '='));
#ifndef Q_OS_WIN
    if (key != key.toLower())
        QVERIFY(!restarted->getString(key.toLower()));
#endif
}

void PreferencesTest::largeValueChangesHands()
{
    // A key that held a large list and then a short text, or nothing, never gives the old list back,
    // in this run or the next.
    const QString dir = freshFolder();
    const QString big = largeDeviceList();
    {
        auto prefs = load(dir, nullptr);
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), big));
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), QStringLiteral("short")));
        QCOMPARE(prefs->getString(QStringLiteral("devices")), QStringLiteral("short"));
    }
    {
        auto prefs = load(dir, nullptr);
        QCOMPARE(prefs->getString(QStringLiteral("devices")), QStringLiteral("short"));
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), big));
        QCoro::waitFor(prefs->remove(QStringLiteral("devices")));
        QVERIFY(!prefs->getString(QStringLiteral("devices")));
    }
    {
        auto prefs = load(dir, nullptr);
        QVERIFY(!prefs->getString(QStringLiteral("devices")));
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), big));
        QCoro::waitFor(prefs->clear());
        QVERIFY(!prefs->getString(QStringLiteral("devices")));
    }
    auto prefs = load(dir, nullptr);
    QVERIFY(!prefs->getString(QStringLiteral("devices")));
}

void PreferencesTest::removeAndClear()
{
    TokenProtector *none = nullptr;
    auto prefs = load(freshFolder(), none);
    QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("ali@example.com")));
    QCoro::waitFor(prefs->setString(QStringLiteral("Mobile"), QStringLiteral("09120000000")));
    QCoro::waitFor(prefs->setString(QStringLiteral("IsAdmin"), QStringLiteral("0")));

    QCoro::waitFor(prefs->remove(QStringLiteral("Email")));
    QVERIFY(!prefs->getString(QStringLiteral("Email")));
    auto restarted = reloadCopy(*prefs, none);
    QVERIFY(!restarted->getString(QStringLiteral("Email")));
    QCOMPARE(restarted->getString(QStringLiteral("Mobile")), QStringLiteral("09120000000"));
    QCOMPARE(restarted->getString(QStringLiteral("IsAdmin")), QStringLiteral("0"));

    // Removing a key that is not there changes nothing else.
    QCoro::waitFor(prefs->remove(QStringLiteral("devices")));
    QCOMPARE(prefs->getString(QStringLiteral("Mobile")), QStringLiteral("09120000000"));

    QCoro::waitFor(prefs->clear());
    QVERIFY(!prefs->getString(QStringLiteral("Mobile")));
    QVERIFY(!prefs->getString(QStringLiteral("IsAdmin")));
    restarted = reloadCopy(*prefs, none);
    QVERIFY(!restarted->getString(QStringLiteral("Mobile")));
    QVERIFY(!restarted->getString(QStringLiteral("IsAdmin")));

    // The store is usable again after clearing.
    QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("new@example.com")));
    QCOMPARE(reloadCopy(*prefs, none)->getString(QStringLiteral("Email")), QStringLiteral("new@example.com"));
}

void PreferencesTest::tokenSealedOnDisk()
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

void PreferencesTest::tokenFreshNonce()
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

void PreferencesTest::tokenThatCannotBeOpened_data()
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

void PreferencesTest::tokenThatCannotBeOpened()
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

void PreferencesTest::keyFileOwnerOnly()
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

void PreferencesTest::storeOwnerOnly()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes are a Unix matter");
#else
    // E-mail, phone, board keys and network names are the owner's only, whatever the umask, and a folder
    // that an older version left open is closed.
    const QString dir = freshFolder();
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const mode_t previous = ::umask(0);
    auto prefs = load(dir, nullptr);
    QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("ali@example.com"))));
    QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("devices"), largeDeviceList())));
    QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("Mobile"), QStringLiteral("0912"))));
    ::umask(previous);

    const auto mode = [](const QString &path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(-1);
    };
    QCOMPARE(mode(dir), mode_t(0700));
    QCOMPARE(mode(prefs->filePath()), mode_t(0600));
    const QString largeDir = QDir(dir).filePath(QStringLiteral("preferences.d"));
    QCOMPARE(mode(largeDir), mode_t(0700));
    const QStringList large = QDir(largeDir).entryList(QDir::Files);
    QCOMPARE(large.size(), 1);
    QCOMPARE(mode(QDir(largeDir).filePath(large.constFirst())), mode_t(0600));
#endif
}

void PreferencesTest::keychainUnavailableFallsBackToKeyFile()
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

void PreferencesTest::concurrentPrepare()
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

void PreferencesTest::keyAwaitedForATokenOnly()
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

void PreferencesTest::tokenWithoutKey_data()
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

void PreferencesTest::tokenWithoutKey()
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

void PreferencesTest::failedWriteLogged()
{
    // preferences.ini is a folder, so nothing can be written.
    const QString dir = freshFolder();
    QVERIFY(QDir().mkpath(QDir(dir).filePath(QStringLiteral("preferences.ini"))));
    auto protector = TokenProtector::createForKeyFile(dir);
    PrefsLog log;
    auto prefs = load(dir, protector.get());

    QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("private@example.com")));
    QCoro::waitFor(prefs->setString(kToken, QStringLiteral("secret-token")));
    const QStringList lines = log.lines();
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(lines.filter(QStringLiteral("Email")).size() == 1, qPrintable(all));
    QVERIFY2(lines.filter(QStringLiteral("AppToken")).size() == 1, qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("private@example.com")));
    QVERIFY(!all.contains(QStringLiteral("secret-token")));

    // Once the file can be written again, the next write reaches the disk and reports nothing.
    QVERIFY(QDir(prefs->filePath()).removeRecursively());
    QCoro::waitFor(prefs->setString(QStringLiteral("Mobile"), QStringLiteral("0912")));
    auto restarted = reloadCopy(*prefs, protector.get());
    QVERIFY(restarted);
    QCOMPARE(restarted->getString(QStringLiteral("Mobile")), QStringLiteral("0912"));
    QCOMPARE(log.lines().size(), lines.size());
}

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
