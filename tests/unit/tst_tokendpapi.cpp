// Windows: the login token is sealed with DPAPI for the signed-in user, survives a restart, and a token
// that this user cannot open (sealed by another user profile, altered, left by another platform) counts as
// absent. The preferences live in %LOCALAPPDATA%\Lumivoke\Lumivoke.
#include "core/Preferences.h"
#include "core/Settings.h"
#include "core/TokenProtector.h"

#include <memory>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kToken = QStringLiteral("AppToken");

// Sealed with this program's entropy by the Windows user "anotheruser" (made under Wine, whose DPAPI key
// follows the user name): no other user can open it.
const QString kSealedByAnotherUser = QStringLiteral(
    "dpapi:"
    "AQAAAFdpbmUgQ3J5cHQzMiBvawABAAAAV2luZSBDcnlwdDMyIG9rAAAAAAASAAAATAB1AG0AaQB2AG8AawBlAAAAA2YAAKgAAAAQ"
    "AAAAV2luZSBDcnlwdDMyIG9rAAAAAAAEgAAAoAAAABAAAABUOifE8yw5GlbZDZOQb6QUGAAAAMeh1IkYuJHynEtVEEH/"
    "TY40mp+h63iVcR"
    "QAAAC22avduMWJyoCqSqhm4C69mZfh+w==");

QString storedValue(const QString &iniPath)
{
    return QSettings(iniPath, QSettings::IniFormat).value(kToken).toString();
}

} // namespace

class TokenDpapiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sealedRoundTripAcrossRestart();
    void tokenThatCannotBeOpened_data();
    void tokenThatCannotBeOpened();
    void preferencesInLocalAppData();

private:
    std::unique_ptr<Preferences> load(TokenProtector *protector)
    {
        return QCoro::waitFor(Preferences::load(m_dir->path(), protector));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TokenDpapiTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TokenDpapiTest::sealedRoundTripAcrossRestart()
{
    const QString token = QStringLiteral(u"eyJhbGciOi.توکن-Secret/123+=");
    QString iniPath;
    {
        auto protector = TokenProtector::createDefault(m_dir->path());
        auto prefs = load(protector.get());
        QCoro::waitFor(prefs->setString(kToken, token));
        QCOMPARE(prefs->getString(kToken), token);
        iniPath = prefs->filePath();
    }
    QFile ini(iniPath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray onDisk = ini.readAll();
    QVERIFY(!onDisk.contains("Secret/123"));
    QVERIFY(!onDisk.contains(token.toUtf8()));
    const QString sealed = storedValue(iniPath);
    QVERIFY2(sealed.startsWith(QLatin1String("dpapi:")), qPrintable(sealed.left(6)));
    // DPAPI needs no key of ours: nothing lies beside the preferences.
    QVERIFY(!QFile::exists(QDir(m_dir->path()).filePath(QStringLiteral("token.key"))));

    // A restart: a new protector and a new store open what the last one sealed.
    auto protector = TokenProtector::createDefault(m_dir->path());
    auto prefs = load(protector.get());
    QCOMPARE(prefs->getString(kToken), token);
    // Every seal is different, and each opens.
    const auto again = protector->protect(token);
    QVERIFY(again && *again != sealed);
    QCOMPARE(protector->unprotect(*again), token);
}

void TokenDpapiTest::tokenThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("sealed by another user profile") << kSealedByAnotherUser;
    QTest::newRow("plain token of an older version") << QStringLiteral("plain-old-token");
    QTest::newRow("dpapi prefix alone") << QStringLiteral("dpapi:");
    QTest::newRow("dpapi prefix, not base64") << QStringLiteral("dpapi:@@not base64@@");
    QTest::newRow("dpapi prefix, not a DPAPI blob") << QStringLiteral("dpapi:AAECAwQFBgcICQ==");
    QTest::newRow("sealed by the key-file protector of another platform")
        << QStringLiteral("sbox1:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v");
    // Filled in by the test: a token this user sealed, with one byte of the blob changed.
    QTest::newRow("sealed, then altered") << QString();
}

void TokenDpapiTest::tokenThatCannotBeOpened()
{
    QFETCH(QString, stored);
    auto protector = TokenProtector::createDefault(m_dir->path());
    QCoro::waitFor(protector->prepare());
    if (stored.isEmpty()) {
        const QString sealed = protector->protect(QStringLiteral("token")).value_or(QString());
        QVERIFY(sealed.startsWith(QLatin1String("dpapi:")));
        QByteArray blob = QByteArray::fromBase64(sealed.mid(6).toLatin1());
        blob[blob.size() - 30] = char(blob.at(blob.size() - 30) ^ 0x01); // inside the encrypted data
        stored = QStringLiteral("dpapi:") + QString::fromLatin1(blob.toBase64());
    }
    {
        QSettings ini(QDir(m_dir->path()).filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        ini.setValue(kToken, stored);
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }
    // The client must start signed out rather than send something that is not this user's token.
    auto prefs = load(protector.get());
    QCOMPARE(prefs->getString(kToken), std::nullopt);
    QCOMPARE(protector->unprotect(stored), std::nullopt);
}

void TokenDpapiTest::preferencesInLocalAppData()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Lumivoke"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumivoke"));
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    QVERIFY(!localAppData.isEmpty());
    QCOMPARE(QDir::cleanPath(Settings::configDir()).toLower(),
             QDir::cleanPath(QDir::fromNativeSeparators(localAppData) + QStringLiteral("/Lumivoke/Lumivoke"))
                 .toLower());
}

QTEST_GUILESS_MAIN(TokenDpapiTest)
#include "tst_tokendpapi.moc"
