// The client built for another system (Windows, run under Wine) against lumivoke-sim running as a program
// of this machine: its TLS stack (Schannel on Windows) verifies the sim's certificate against the test
// CA, signs in over HTTPS, reads the device list from the channel and switches a relay; a sim whose
// certificate no trusted CA signed is refused before anything is sent.
// The sims are started by the test fixture (tests/support/host-sim.sh), which writes their ports to files.
#include "support/TestApp.h"

#include "devices/DeviceListModel.h"
#include "devices/SwitchListModel.h"

#include <QFile>
#include <QSslSocket>
#include <QTest>

class HostSimTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signInListAndSwitch();
    void wrongPassword();
    void certificateOfAnUntrustedIssuer();

private:
    struct Ports
    {
        quint16 cloud = 0;
        quint16 board = 0;
    };
    static Ports readPorts(const QString &fileName);
    static Settings settings(Ports ports);
    static bool signIn(TestApp &app, const QString &password);

    Ports m_sim;
    Ports m_untrustedSim;
};

HostSimTest::Ports HostSimTest::readPorts(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> both = file.readAll().trimmed().split(' ');
    return both.size() == 2 ? Ports{both.at(0).toUShort(), both.at(1).toUShort()} : Ports{};
}

void HostSimTest::initTestCase()
{
    m_sim = readPorts(QStringLiteral(LUMIVOKE_HOST_SIM_PORTS));
    m_untrustedSim = readPorts(QStringLiteral(LUMIVOKE_UNTRUSTED_HOST_SIM_PORTS));
    QVERIFY2(m_sim.cloud && m_sim.board && m_untrustedSim.cloud, "the sims' ports were not written");
#ifdef Q_OS_WIN
    // The TLS stack the app ships with on Windows, not the OpenSSL backend the unit tests use under Wine.
    QCOMPARE(QSslSocket::activeBackend(), QStringLiteral("schannel"));
#endif
}

Settings HostSimTest::settings(Ports ports)
{
    Settings s;
    s.cloudHost = QStringLiteral("localhost:%1").arg(ports.cloud);
    s.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
    s.deviceAddress = QStringLiteral("127.0.0.1:%1").arg(ports.board);
    return s;
}

bool HostSimTest::signIn(TestApp &app, const QString &password)
{
    if (!app.start())
        return false;
    app.state->rebuild();
    app.state->login()->setLoginUsername(QStringLiteral("demo"));
    app.state->login()->setLoginPassword(password);
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    return waitFor(login, 20000) && app.state->isLoggedIn();
}

void HostSimTest::signInListAndSwitch()
{
    TestApp app(settings(m_sim));
    app.channel.initializeService();
    QVERIFY(signIn(app, QStringLiteral("demo-test-pw")));

    DeviceListModel *devices = app.state->deviceList()->devices();
    QTRY_COMPARE_WITH_TIMEOUT(devices->rowCount(), 2, 20000);
    QVERIFY(app.channel.socketConnected());
    QCOMPARE(devices->data(devices->index(0), DeviceListModel::NameRole).toString(), QStringLiteral("چراغ پذیرایی"));
    QVERIFY(devices->data(devices->index(0), DeviceListModel::OnlineRole).toBool());

    app.state->deviceList()->openDevice(11);
    const SwitchListModel *switches = app.state->deviceDetail()->switches();
    QCOMPARE(switches->rowCount(), 3);
    const auto firstIs = [&](bool on) {
        return switches->data(switches->index(0), SwitchListModel::OnRole).toBool() == on &&
               !switches->data(switches->index(0), SwitchListModel::PendingRole).toBool();
    };
    QVERIFY(firstIs(false));
    // On, then off again: each time the row follows once the sim's next list carries the new value.
    for (const bool on : {true, false}) {
        app.state->deviceDetail()->setRelay(111, QStringLiteral("relay-key-111"), on);
        QTRY_VERIFY_WITH_TIMEOUT(firstIs(on), 20000);
    }
}

void HostSimTest::wrongPassword()
{
    TestApp app(settings(m_sim));
    QVERIFY(!signIn(app, QStringLiteral("not-the-password")));
    QCOMPARE(app.state->login()->loginMessage(), QStringLiteral("نام کاربری یا رمز عبور اشتباه است."));
}

void HostSimTest::certificateOfAnUntrustedIssuer()
{
    TestApp app(settings(m_untrustedSim));
    QVERIFY(!signIn(app, QStringLiteral("demo-test-pw")));
    QCOMPARE(app.state->login()->loginMessage(), QStringLiteral("اتصال موفقیتآمیز نبود."));
    // The sim never saw the sign-in: it was refused during the handshake.
    QFile log(QStringLiteral(LUMIVOKE_UNTRUSTED_HOST_SIM_PORTS).replace(QStringLiteral("host-sim.ports"),
                                                                       QStringLiteral("host-sim.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains("/login"));
}

QTEST_MAIN(HostSimTest)
#include "tst_hostsim.moc"
