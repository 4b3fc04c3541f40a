// lumivoke.com, the console program of the Windows build, run under Wine against lumivoke-sim running on
// this machine (started by the fixture, as for e2e.hostsim): with the login stored where Windows keeps it
// (%LOCALAPPDATA%\Lumivoke\Lumivoke, the token sealed with DPAPI) and no program running, it prints the
// boards as JSON and switches a relay with its own channel.
#include "support/TestApp.h"

#include "app/CommandLineExit.h"
#include "core/Json.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

class CliHostTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void statusAndSwitch();
    void failuresExitWithTheirCodes_data();
    void failuresExitWithTheirCodes();

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &arguments);

    QString m_configDir;
    Settings m_settings;
};

void CliHostTest::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Lumivoke"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumivoke"));
    QFile ports(QStringLiteral(LUMIVOKE_HOST_SIM_PORTS));
    QVERIFY2(ports.open(QIODevice::ReadOnly), "the sim's ports were not written");
    const QList<QByteArray> both = ports.readAll().trimmed().split(' ');
    QCOMPARE(both.size(), 2);
    m_settings.cloudHost = QStringLiteral("localhost:%1").arg(QString::fromLatin1(both.at(0)));
    m_settings.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");

    m_configDir = Settings::configDir();
    QVERIFY(QDir().mkpath(m_configDir));
    QFile ini(m_configDir + QStringLiteral("/settings.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[cloud]\nhost=%1\ncaCertificates=%2\n")
                  .arg(m_settings.cloudHost, m_settings.caCertificates)
                  .toUtf8());
    ini.close();

    // Signed in as the window would, the token sealed as Windows seals it.
    TestApp app(m_settings, shortTiming(), m_configDir);
    app.protector = TokenProtector::createDefault(m_configDir);
    app.ctx.tokenProtector = app.protector.get();
    QVERIFY(app.start());
    app.state->rebuild();
    app.state->login()->setLoginUsername(QStringLiteral("demo"));
    app.state->login()->setLoginPassword(QStringLiteral("demo-test-pw"));
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    QVERIFY(waitFor(login, 20000) && app.state->isLoggedIn());
}

void CliHostTest::cleanupTestCase()
{
    if (!m_configDir.isEmpty())
        QDir(m_configDir).removeRecursively();
}

CliHostTest::Run CliHostTest::run(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(LUMIVOKE_CONSOLE_PATH), arguments);
    Run r;
    if (!cli.waitForFinished(60000))
        return r;
    r.exitCode = cli.exitCode();
    r.out = QString::fromUtf8(cli.readAllStandardOutput());
    r.err = QString::fromUtf8(cli.readAllStandardError());
    return r;
}

void CliHostTest::statusAndSwitch()
{
    const Run status = run({QStringLiteral("status"), QStringLiteral("--json")});
    QVERIFY2(status.exitCode == 0, qPrintable(status.err));
    const std::optional<boost::json::value> document = parseJson(status.out.trimmed());
    QVERIFY2(document && document->is_object(), qPrintable(status.out));
    const boost::json::array &boards = document->at("boards").as_array();
    QCOMPARE(boards.size(), size_t(2));
    QCOMPARE(boards.at(0).at("id").as_int64(), 11);
    QCOMPARE(boards.at(0).at("online").as_bool(), true);
    QCOMPARE(jsonStringOr(boards.at(0).as_object(), "name"), QStringLiteral("چراغ پذیرایی"));

    // On, then off again: the sim is shared with the other tests under Wine.
    for (const char *state : {"on", "off"}) {
        const Run relay = run({QStringLiteral("switch"), QStringLiteral("11"), QStringLiteral("113"),
                               QString::fromLatin1(state)});
        QVERIFY2(relay.exitCode == 0, qPrintable(relay.err));
        QCOMPARE(relay.out.trimmed(),
                 QStringLiteral("چراغ پذیرایی (11): نور مخفی (113): %1").arg(QLatin1String(state)));
    }
}

// What a script on Windows reads: the exit code, and the error document on the console.
void CliHostTest::failuresExitWithTheirCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("usage") << QStringList{"switch", "11", "113", "dim", "--json"} << int(CommandExit::Usage);
    QTest::newRow("no such board") << QStringList{"switch", "Garage", "1", "on", "--json"}
                                   << int(CommandExit::NotFound);
    QTest::newRow("board offline") << QStringList{"switch", "12", "121", "on", "--json"}
                                   << int(CommandExit::BoardOffline);
}

void CliHostTest::failuresExitWithTheirCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run r = run(arguments);
    QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("%1: %2").arg(r.exitCode).arg(r.err)));
    const std::optional<boost::json::value> document = parseJson(r.out.trimmed());
    QVERIFY2(document && document->is_object(), qPrintable(r.out));
    QCOMPARE(document->at("exit").as_int64(), exitCode);
    const std::string_view kind = commandExitKind(CommandExit(exitCode));
    QCOMPARE(jsonStringOr(document->as_object(), "error"),
             QString::fromLatin1(kind.data(), qsizetype(kind.size())));
}

QTEST_MAIN(CliHostTest)
#include "tst_clihost.moc"
