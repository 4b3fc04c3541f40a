// The client against lumivoke-sim: sign in, the device list arrives over the channel, a relay is switched
// and the next list shows it; after signing out nothing of the account reaches the client any more.
#include "core/AppDictionary.h"
#include "devices/SwitchListModel.h"
#include "support/SimClient.h"
#include "support/TestApp.h"

#include "devices/DeviceListModel.h"
#include "link/Channel.h"

#include <QTest>

using lumivoke::sim::SimOptions;
using lumivoke::sim::SimServer;

class EndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void signInListAndSwitch();
    void signOutStopsTheAccountsUpdates();
    void wrongPassword();
    void boardSettingsAndRestart();
    void provisionANewBoard();

private:
    bool signIn(TestApp &app, const QString &user, const QString &password);
    Settings settings() const;

    std::unique_ptr<SimServer> m_sim;
};

void EndToEndTest::init()
{
    SimOptions o;
    o.restartDowntime = std::chrono::milliseconds(400);
    QString error;
    m_sim = startSeededSim(&error, o);
    QVERIFY2(m_sim, qPrintable(error));
}

void EndToEndTest::cleanup()
{
    m_sim.reset();
}

Settings EndToEndTest::settings() const
{
    Settings s = settingsFor(*m_sim);
    s.deviceAdminPassword = QStringLiteral("admin-test-pw");
    return s;
}

bool EndToEndTest::signIn(TestApp &app, const QString &user, const QString &password)
{
    if (!app.start())
        return false;
    app.state->rebuild();
    app.state->login()->setLoginUsername(user);
    app.state->login()->setLoginPassword(password);
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    return waitFor(login) && app.state->isLoggedIn();
}

void EndToEndTest::signInListAndSwitch()
{
    TestApp app(settings());
    app.channel.initializeService();
    QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));

    // The list arrives over the channel: boards in the service's order, online badges from the service.
    DeviceListModel *devices = app.state->deviceList()->devices();
    QTRY_COMPARE_WITH_TIMEOUT(devices->rowCount(), 2, 10000);
    QVERIFY(app.channel.socketConnected());
    QCOMPARE(devices->data(devices->index(0), DeviceListModel::NameRole).toString(), QStringLiteral("چراغ پذیرایی"));
    QVERIFY(devices->data(devices->index(0), DeviceListModel::OnlineRole).toBool());
    QVERIFY(!devices->data(devices->index(1), DeviceListModel::OnlineRole).toBool());
    // The last list is kept for when the channel is down.
    QVERIFY(app.ctx.prefGet(QStringLiteral("devices")).value_or(QString()).startsWith(QStringLiteral("{\"command\":\"ongetswitches\"")));

    // Open the online board and switch its first relay on.
    app.state->deviceList()->openDevice(11);
    const SwitchListModel *switches = app.state->deviceDetail()->switches();
    // What the first relay's row shows once no flip is waiting for its list.
    const auto firstOn = [&] {
        return switches->data(switches->index(0), SwitchListModel::OnRole).toBool() &&
               !switches->data(switches->index(0), SwitchListModel::PendingRole).toBool();
    };
    const auto firstOff = [&] {
        return !switches->data(switches->index(0), SwitchListModel::OnRole).toBool() &&
               !switches->data(switches->index(0), SwitchListModel::PendingRole).toBool();
    };
    QCOMPARE(switches->rowCount(), 3);
    QVERIFY(firstOff());
    QVERIFY(app.state->deviceConnected());
    app.state->deviceDetail()->setRelay(111, QStringLiteral("relay-key-111"), true);

    // The row follows once the service's next list carries the new value.
    QTRY_VERIFY_WITH_TIMEOUT(firstOn(), 10000);
    QCOMPARE(m_sim->relayValue(111), std::optional<int>(1));

    // And off again.
    app.state->deviceDetail()->setRelay(111, QStringLiteral("relay-key-111"), false);
    QTRY_VERIFY_WITH_TIMEOUT(firstOff(), 10000);
    QCOMPARE(m_sim->relayValue(111), std::optional<int>(0));
}

void EndToEndTest::signOutStopsTheAccountsUpdates()
{
    TestApp app(settings());
    app.channel.initializeService();
    QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    QTRY_COMPARE_WITH_TIMEOUT(app.state->deviceList()->devices()->rowCount(), 2, 10000);

    QSignalSpy logout(app.state.get(), &PageRouter::drawerItemOpened);
    app.state->openDrawerItem(QStringLiteral("Logout"));
    QVERIFY(waitFor(logout));
    QVERIFY(app.store.list().empty());

    // The service pushes a new list to the account's channels; the signed-out client gets none of it.
    QVERIFY(m_sim->setDeviceOnline(12, true));
    QTest::qWait(300);
    QVERIFY(app.store.list().empty());
    QVERIFY(!app.ctx.prefGet(QStringLiteral("devices")));
    QVERIFY(!app.channel.socketConnected());
    app.state->rebuild();
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
}

void EndToEndTest::wrongPassword()
{
    TestApp app(settings());
    QVERIFY(!signIn(app, QStringLiteral("demo"), QStringLiteral("not-the-password")));
    QCOMPARE(app.state->login()->loginMessage(), QStringLiteral("نام کاربری یا رمز عبور اشتباه است."));
    QVERIFY(!app.channel.socket());
}

void EndToEndTest::boardSettingsAndRestart()
{
    // Open a board, save its description and see it in the next list; restart it over its access point
    // and see it offline, then online again.
    TestApp app(settings());
    app.channel.initializeService();
    QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    QTRY_COMPARE_WITH_TIMEOUT(app.state->deviceList()->devices()->rowCount(), 2, 10000);
    app.state->deviceList()->openDevice(11);
    DeviceDetailState *detail = app.state->deviceDetail();
    QCOMPARE(detail->storedDescription(), QStringLiteral("سالن"));

    app.dialogs.queueAnswer(QStringLiteral("OK"));
    detail->setDescriptionInput(QStringLiteral("پذیرایی بزرگ"));
    QVERIFY(finishes(detail, &DeviceDetailState::saveDescription));
    QTRY_COMPARE_WITH_TIMEOUT(detail->storedDescription(), QStringLiteral("پذیرایی بزرگ"), 10000);

    QVERIFY(m_sim->setNearbyBoard(11));
    for (int i = 0; i < 3; ++i) // confirmation, reminder, outcome
        app.dialogs.queueAnswer(QStringLiteral("OK"));
    QVERIFY(finishes(detail, &DeviceDetailState::restartDevice));
    QTRY_COMPARE_WITH_TIMEOUT(app.dialogs.shown.size(), 4, 10000);
    QCOMPARE(app.dialogs.shown.constLast().message, AppDictionary::get(QStringLiteral("restartSuccess")));
    QTRY_VERIFY_WITH_TIMEOUT(!app.state->deviceConnected(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(app.state->deviceConnected(), 10000);
}

void EndToEndTest::provisionANewBoard()
{
    // Press add, verify over the board's access point, hand it the home network, add it: it is listed,
    // online, under the account.
    TestApp app(settings());
    app.channel.initializeService();
    QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    QTRY_COMPARE_WITH_TIMEOUT(app.state->deviceList()->devices()->rowCount(), 2, 10000);
    app.state->deviceList()->addDevice();
    NewDeviceState *screen = app.state->newDevice();

    app.dialogs.queueAnswer(QStringLiteral("OK")); // the reminder
    QVERIFY(finishes(screen, &NewDeviceState::verifyNewDevice));
    QCOMPARE(app.state->exchange()->deviceChip(), QStringLiteral("3100031"));

    screen->setNewWifiUsername(QStringLiteral("Home Net"));
    screen->setNewWifiPassword(QStringLiteral("home-pw"));
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    QVERIFY(finishes(screen, &NewDeviceState::saveWifiNewDevice));
    QVERIFY(screen->newWifiSent());
    QCOMPARE(screen->newWifiMessage(),
             AppDictionary::get(QStringLiteral("wifiSettingsSaved")) +
                 AppDictionary::get(QStringLiteral("disconnectAndReconnectPrompt")));

    QVERIFY(finishes(screen, &NewDeviceState::addNewDevice));
    QCOMPARE(app.state->currentView(), Screen::DeviceList);
    DeviceListModel *devices = app.state->deviceList()->devices();
    QTRY_COMPARE_WITH_TIMEOUT(devices->rowCount(), 3, 10000);
    QCOMPARE(devices->data(devices->index(2), DeviceListModel::NameRole).toString(), QStringLiteral("برد جدید"));
    QVERIFY(devices->data(devices->index(2), DeviceListModel::OnlineRole).toBool());
    QCOMPARE(app.dialogs.shown.size(), 2); // the two reminders, nothing else
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
