// The client built for another system (Windows, run under Wine) against lumivoke-sim running as a program
// of this machine: its TLS stack (Schannel on Windows) verifies the sim's certificate against the test
// CA, signs in over HTTPS, reads the device list from the channel and switches a relay. (That Schannel
// refuses a certificate of an untrusted issuer is in unit.httpservice and unit.channel.)
// The sim is started by the test fixture (tests/support/host-sim.sh), which writes its ports to a file.
#include "support/TestApp.h"

#include "devices/DeviceListModel.h"
#include "devices/SwitchListModel.h"

#include <QFile>
#include <QTest>

class HostSimTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signInListAndSwitch();
    void wrongPassword();

private:
    Settings settings() const;
    static bool signIn(TestApp &app, const QString &password);

    quint16 m_cloudPort = 0;
    quint16 m_boardPort = 0;
};

void HostSimTest::initTestCase()
{
    QFile ports(QStringLiteral(LUMIVOKE_HOST_SIM_PORTS));
    QVERIFY2(ports.open(QIODevice::ReadOnly), qPrintable(ports.fileName() + QStringLiteral(": ") + ports.errorString()));
    const QList<QByteArray> both = ports.readAll().trimmed().split(' ');
    QCOMPARE(both.size(), 2);
    m_cloudPort = both.at(0).toUShort();
    m_boardPort = both.at(1).toUShort();
    QVERIFY(m_cloudPort && m_boardPort);
}

Settings HostSimTest::settings() const
{
    Settings s;
    s.cloudHost = QStringLiteral("localhost:%1").arg(m_cloudPort);
    s.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
    s.deviceAddress = QStringLiteral("127.0.0.1:%1").arg(m_boardPort);
    return s;
}

bool HostSimTest::signIn(TestApp &app, const QString &password)
{
    if (!app.start())
        return false;
    app.state->rebuild();
    app.state->login()->setLoginUsername(QStringLiteral("demo"));
    app.state->login()->setLoginPassword(password);
    auto login = app.state->login()->_doLogin();
    return waitFor(login, 20000) && app.state->isLoggedIn();
}

void HostSimTest::signInListAndSwitch()
{
    TestApp app(settings());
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
    TestApp app(settings());
    QVERIFY(!signIn(app, QStringLiteral("not-the-password")));
    QCOMPARE(app.state->login()->loginMessage(), QStringLiteral("نام کاربری یا رمز عبور اشتباه است."));
}

QTEST_MAIN(HostSimTest)
#include "tst_hostsim.moc"
