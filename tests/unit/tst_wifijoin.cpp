// The board exchange with the real Wi-Fi port against NetworkManager as python-dbusmock plays it: the
// boards' access points offered to pick from, the chosen one joined while the board is spoken to, the
// network before it back afterwards whatever the board answered, and the reminder (with the reason) when
// joining cannot be done.
#include "support/MockNetworkManager.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestApp.h"

#include "app/NetworkManagerWifi.h"
#include "core/AppDictionary.h"
#include "devices/DeviceExchange.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTest>

#include <memory>

namespace {

const QString kApPassword = QStringLiteral("ap-Pass-4417");
const QByteArray kLoginOk = R"({"success":true,"token":"t1","ma":"AA:BB","ch":"C9"})";
const QByteArray kYes = R"({"success":true})";
const QByteArray kNo = R"({"success":false})";
const QString kHome = QStringLiteral("HomeNet");
const QString kB1 = QStringLiteral("lumivoke_b1");
const QString kB2 = QStringLiteral("lumivoke_b2");

QString fa(const char *key)
{
    return AppDictionary::get(QString::fromLatin1(key), QStringLiteral("fa"));
}

NetworkManagerLimits shortLimits()
{
    NetworkManagerLimits limits;
    limits.join = std::chrono::milliseconds(800);
    limits.scan = std::chrono::milliseconds(300);
    limits.poll = std::chrono::milliseconds(20);
    return limits;
}

// How the computer's Wi-Fi stands before the exchange.
enum class Air {
    Home,          // on the home network; two boards' access points in range (b1 the stronger)
    OnBoardByHand, // on board b2's access point already, nothing else active
    NoBoard,       // on the home network, no board in range
    NoAdapter,     // a wired device only
    NoManager,     // nothing answers for NetworkManager
};

// A signed-in client on the device list, whose board is a scripted plain-HTTP peer and whose Wi-Fi is the
// NetworkManager port on a mock of its own. `ini` is written to settings.ini before the client reads it.
struct Rig
{
    explicit Rig(Air air = Air::Home, const QByteArray &ini = {}) : nm(air != Air::NoManager)
    {
        if (!nm.ready())
            return;
        switch (air) {
        case Air::Home:
        case Air::NoBoard:
            wlan = nm.addWifiDevice();
            homeAp = nm.addAccessPoint(wlan, QStringLiteral("home"), kHome, 80);
            if (air == Air::Home) {
                b1 = nm.addAccessPoint(wlan, QStringLiteral("b1"), kB1, 70);
                b2 = nm.addAccessPoint(wlan, QStringLiteral("b2"), kB2, 50);
            }
            nm.addActiveNetwork(wlan, QStringLiteral("home"), kHome, homeAp);
            break;
        case Air::OnBoardByHand:
            wlan = nm.addWifiDevice();
            b2 = nm.addAccessPoint(wlan, QStringLiteral("b2"), kB2, 50);
            nm.addActiveNetwork(wlan, QStringLiteral("byhand"), kB2, b2);
            break;
        case Air::NoAdapter:
            nm.addEthernetDevice();
            break;
        case Air::NoManager:
            break;
        }
        if (air != Air::NoManager)
            profilesBefore = nm.profiles();
        port = std::make_unique<NetworkManagerWifi>(nm.clientBus(), shortLimits());

        if (!ini.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("settings.ini")));
            if (file.open(QIODevice::WriteOnly))
                file.write(ini);
        }
        Settings s = Settings::load(dir.path());
        s.deviceAddress = QStringLiteral("127.0.0.1:%1").arg(board.port());
        s.deviceWifiPassword = kApPassword;
        app = std::make_unique<TestApp>(s, shortTiming(), dir.path());
        app->ctx.wifi = port.get();
        app->ctx.session.signIn({}, QStringLiteral("app-token"));
        app->state->show(Screen::DeviceList);
    }

    DeviceExchange &exchange() { return *app->state->exchange(); }

    // The board answers the path with the status and body, noting which network the computer is on then.
    void answer(const QByteArray &path, int status, const QByteArray &body)
    {
        board.handle(path, [this, path, status, body](const ScriptedHttpServer::Request &) {
            onAt[path] = wlan.isEmpty() ? QStringLiteral("(no Wi-Fi)") : nm.activeSsid(wlan);
            return ScriptedHttpServer::Response::complete(status, body);
        });
    }

    void scan()
    {
        QSignalSpy scanned(&exchange(), &DeviceExchange::scanFinished);
        exchange().scanAccessPoints();
        QVERIFY(waitFor(scanned, 30000));
    }

    QStringList dialogs() const
    {
        QStringList out;
        for (const ShownDialog &d : app->dialogs.shown)
            out << d.title + QStringLiteral(" / ") + d.message;
        return out;
    }

    static QString reminder()
    {
        return fa("connectToDeviceWifi")
            .replace(QStringLiteral("{_DeviceWifiPass}"), QChar(0x2068) + kApPassword + QChar(0x2069));
    }

    QTemporaryDir dir;
    MockNetworkManager nm;
    QString wlan, homeAp, b1, b2;
    QStringList profilesBefore;
    std::unique_ptr<NetworkManagerWifi> port;
    ScriptedHttpServer board{ScriptedHttpServer::Certificate::None};
    QHash<QByteArray, QString> onAt; // path -> the network the computer was on when the board answered it
    std::unique_ptr<TestApp> app;
};

} // namespace

Q_DECLARE_METATYPE(Air)

class WifiJoinTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void offersTheBoardsInRange_data();
    void offersTheBoardsInRange();
    void verifyOverTheChosenAccessPoint_data();
    void verifyOverTheChosenAccessPoint();
    void reminderWhenNotJoined_data();
    void reminderWhenNotJoined();
    void boardJoinedByHandStaysJoined();
    void maintenanceOverTheChosenAccessPoint_data();
    void maintenanceOverTheChosenAccessPoint();
    void quitDuringAHeldLogin_data();
    void quitDuringAHeldLogin();
    void overlappingExchangesEndAtHome();
    void passwordNeverLogged();
};

void WifiJoinTest::init()
{
    if (const QString missing = MockNetworkManager::missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void WifiJoinTest::offersTheBoardsInRange_data()
{
    QTest::addColumn<Air>("air");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    const QString listFailed = fa("boardWifiListFailed");
    QTest::newRow("two boards and the home network") << Air::Home << QStringList{kB1, kB2} << "" << "";
    QTest::newRow("on a board's access point already") << Air::OnBoardByHand << QStringList{kB2} << kB2 << "";
    QTest::newRow("no board in range") << Air::NoBoard << QStringList() << "" << fa("boardWifiNoneInRange");
    QTest::newRow("no Wi-Fi adapter") << Air::NoAdapter << QStringList() << ""
                                      << QString(listFailed).replace("{reason}", fa("wifiNoAdapter"));
    QTest::newRow("no NetworkManager") << Air::NoManager << QStringList() << ""
                                       << QString(listFailed).replace("{reason}", fa("wifiNotAvailable"));
}

void WifiJoinTest::offersTheBoardsInRange()
{
    QFETCH(Air, air);
    QFETCH(QStringList, offered);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    Rig rig(air);
    QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
    QVERIFY(rig.exchange().autoJoin());
    rig.scan();
    QCOMPARE(rig.exchange().accessPoints(), offered);
    QCOMPARE(rig.exchange().chosenAccessPoint(), chosen);
    QCOMPARE(rig.exchange().accessPointsMessage(), message);
    QVERIFY(!rig.exchange().scanning());
    QVERIFY(!rig.app->ctx.loadingOverlay().isShown());
}

void WifiJoinTest::verifyOverTheChosenAccessPoint_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("verified");
    QTest::newRow("board verified") << 200 << kLoginOk << QStringList() << true;
    QTest::newRow("login refused") << 200 << kNo << QStringList{fa("errorTitle") + " / " + fa("loginFailed")} << false;
    QTest::newRow("login 500") << 500 << kLoginOk
                               << QStringList{fa("errorTitle") + " / " + fa("deviceConnectionFailed")} << false;
}

void WifiJoinTest::verifyOverTheChosenAccessPoint()
{
    QFETCH(int, status);
    QFETCH(QByteArray, login);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, verified);
    Rig rig;
    QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
    rig.answer("/login", status, login);
    rig.app->state->deviceList()->addDevice();
    rig.scan();
    // The weaker of the two: the one picked is joined, not the strongest.
    rig.exchange().setChosenAccessPoint(kB2);
    rig.app->dialogs.queueAnswer(QStringLiteral("OK"));

    QVERIFY(finishes(rig.app->state->newDevice(), &NewDeviceState::verifyNewDevice, 30000));
    // On the board's access point while the board answered, without a reminder; home again afterwards,
    // without the temporary profile.
    QCOMPARE(rig.onAt.value("/login"), kB2);
    QCOMPARE(rig.dialogs(), dialogs);
    QCOMPARE(rig.nm.activeSsid(rig.wlan), kHome);
    QCOMPARE(rig.nm.profiles(), rig.profilesBefore);
    QCOMPARE(rig.exchange().deviceMac().isEmpty(), !verified);
    // Joined with the board's Wi-Fi password.
    const QList<QVariantList> joins = rig.nm.managerCalls(QStringLiteral("AddAndActivateConnection"));
    QCOMPARE(joins.size(), 1);
    const auto profile = qdbus_cast<MockNetworkManager::Profile>(joins[0].value(0).value<QDBusArgument>());
    QCOMPARE(profile.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("psk")).toString(), kApPassword);
    QVERIFY(!rig.app->ctx.loadingOverlay().isShown());
    QVERIFY2(rig.nm.error.isEmpty(), qPrintable(rig.nm.error));
}

void WifiJoinTest::reminderWhenNotJoined_data()
{
    QTest::addColumn<Air>("air");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("refusal"); // NetworkManager's error for AddAndActivateConnection
    QTest::addColumn<bool>("outOfRange"); // the chosen access point is gone by the time of the join
    QTest::addColumn<QString>("why");     // said before the reminder
    // The network's name held apart from the sentence, which reads right to left.
    const QString failed =
        QChar(0x200F) + fa("boardWifiJoinFailed").replace("{ssid}", QChar(0x2068) + kB2 + QChar(0x2069));
    QTest::newRow("none chosen") << Air::Home << QByteArray() << "" << "" << false << fa("boardWifiNotChosen");
    QTest::newRow("join refused") << Air::Home << QByteArray() << kB2 << "org.freedesktop.NetworkManager.Failed"
                                  << false << QString(failed).replace("{reason}", fa("wifiJoinFailed"));
    QTest::newRow("not allowed") << Air::Home << QByteArray() << kB2
                                 << "org.freedesktop.NetworkManager.PermissionDenied" << false
                                 << QString(failed).replace("{reason}", fa("wifiNoPermission"));
    QTest::newRow("gone out of range") << Air::Home << QByteArray() << kB2 << "" << true
                                       << QString(failed).replace("{reason}", fa("wifiNotInRange"));
    // Nothing to choose from: the reason the list gave.
    QTest::newRow("no Wi-Fi adapter") << Air::NoAdapter << QByteArray() << "" << "" << false
                                      << fa("boardWifiNotJoined").replace("{reason}", fa("wifiNoAdapter"));
    // Switched off in settings.ini: the reminder alone, as without the feature.
    QTest::newRow("autoJoin=false") << Air::Home << QByteArray("[wifi]\nautoJoin=false\n") << kB2 << "" << false
                                    << "";
    QTest::newRow("autoJoin=off") << Air::Home << QByteArray("[wifi]\nautoJoin=off\n") << kB2 << "" << false << "";
}

void WifiJoinTest::reminderWhenNotJoined()
{
    QFETCH(Air, air);
    QFETCH(QByteArray, ini);
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);
    QFETCH(bool, outOfRange);
    QFETCH(QString, why);
    Rig rig(air, ini);
    QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
    QCOMPARE(rig.exchange().autoJoin(), ini.isEmpty());
    rig.answer("/login", 200, kLoginOk);
    rig.app->state->deviceList()->addDevice();
    rig.scan(); // as the screen does when it shows
    rig.exchange().setChosenAccessPoint(chosen);
    if (!refusal.isEmpty())
        rig.nm.refuseJoins(refusal);
    if (outOfRange)
        rig.nm.removeAccessPoint(rig.wlan, rig.b2);

    ActionRun task(rig.app->state->newDevice(), &NewDeviceState::verifyNewDevice);
    // The reminder says why first; nothing goes to the board until it is closed.
    QTRY_COMPARE_WITH_TIMEOUT(rig.app->dialogs.shown.size(), 1, 30000);
    const QString message = why.isEmpty() ? Rig::reminder() : why + QStringLiteral("\n\n") + Rig::reminder();
    QCOMPARE(rig.dialogs().constFirst(), fa("noteTitle") + " / " + message);
    QTest::qWait(50);
    QVERIFY(rig.board.requests().isEmpty());
    rig.app->dialogs.answer(QStringLiteral("OK"));
    QVERIFY(task.ended(30000));

    // The exchange went on, on the network the computer was on.
    QVERIFY(!rig.exchange().deviceMac().isEmpty());
    QCOMPARE(rig.dialogs().size(), 1);
    if (air == Air::NoAdapter)
        return;
    QCOMPARE(rig.onAt.value("/login"), kHome);
    QCOMPARE(rig.nm.activeSsid(rig.wlan), kHome);
    QCOMPARE(rig.nm.profiles(), rig.profilesBefore);
    QVERIFY(rig.nm.managerCalls(QStringLiteral("ActivateConnection")).isEmpty());
    if (!ini.isEmpty() || chosen.isEmpty())
        QVERIFY(rig.nm.managerCalls(QStringLiteral("AddAndActivateConnection")).isEmpty());
}

void WifiJoinTest::boardJoinedByHandStaysJoined()
{
    // Joined by hand before the exchange: the exchange uses it and leaves the user on it.
    Rig rig(Air::OnBoardByHand);
    QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
    rig.answer("/login", 200, kLoginOk);
    rig.app->state->deviceList()->addDevice();
    rig.scan();
    QCOMPARE(rig.exchange().chosenAccessPoint(), kB2);
    QVERIFY(finishes(rig.app->state->newDevice(), &NewDeviceState::verifyNewDevice, 30000));
    QCOMPARE(rig.onAt.value("/login"), kB2);
    QVERIFY(rig.app->dialogs.shown.isEmpty());
    QCOMPARE(rig.nm.activeSsid(rig.wlan), kB2);
    QCOMPARE(rig.nm.profiles(), rig.profilesBefore);
}

void WifiJoinTest::maintenanceOverTheChosenAccessPoint_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("restart") << "restart" << QByteArray("/restart") << kYes
                             << fa("successTitle") + " / " + fa("restartSuccess");
    QTest::newRow("factory reset refused") << "reset" << QByteArray("/restfactory") << kNo
                                           << fa("errorTitle") + " / " + fa("communicationFailed");
    QTest::newRow("Wi-Fi change") << "wifi" << QByteArray("/changewifi") << kYes
                                  << fa("successTitle") + " / " + fa("wifiSettingsSaved");
}

void WifiJoinTest::maintenanceOverTheChosenAccessPoint()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, answer);
    QFETCH(QString, outcome);
    Rig rig;
    QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
    rig.answer("/login", 200, kLoginOk);
    rig.answer(path, 200, answer);
    rig.app->state->show(Screen::DeviceDetail);
    rig.scan();
    rig.exchange().setChosenAccessPoint(kB1);
    for (int i = 0; i < 2; ++i)
        rig.app->dialogs.queueAnswer(QStringLiteral("OK"));
    DeviceDetailState *detail = rig.app->state->deviceDetail();
    void (DeviceDetailState::*action)() = &DeviceDetailState::saveWifiDeviceDetail;
    if (command == QLatin1String("restart")) {
        action = &DeviceDetailState::restartDevice;
    } else if (command == QLatin1String("reset")) {
        action = &DeviceDetailState::resetFactoryDevice;
    } else {
        detail->setDetailWifiUsername(QStringLiteral("Office"));
        detail->setDetailWifiPassword(QStringLiteral("office-pw"));
    }
    QVERIFY(finishes(detail, action, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(rig.dialogs().contains(outcome), 30000);

    // Both the login and the command went over the board's access point; home again afterwards.
    QCOMPARE(rig.onAt.value("/login"), kB1);
    QCOMPARE(rig.onAt.value(path), kB1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.nm.activeSsid(rig.wlan), kHome, 30000);
    QCOMPARE(rig.nm.profiles(), rig.profilesBefore);
    QVERIFY(!rig.dialogs().join(QLatin1Char('\n')).contains(fa("noteTitle")));
}

void WifiJoinTest::quitDuringAHeldLogin_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("withOptions"); // the daemon has AddAndActivateConnection2
    QTest::addColumn<bool>("homeHangs");   // the network before does not come back before the program ends
    QTest::newRow("the tray's quit") << "tray" << true << false;
    QTest::newRow("the exit dialog's yes") << "dialog" << true << false;
    QTest::newRow("the tray's quit, an older NetworkManager") << "tray" << false << false;
    QTest::newRow("the exit dialog's yes, an older NetworkManager") << "dialog" << false << false;
    QTest::newRow("the network before is slow to come back") << "tray" << true << true;
}

void WifiJoinTest::quitDuringAHeldLogin()
{
    QFETCH(QString, way);
    QFETCH(bool, withOptions);
    QFETCH(bool, homeHangs);
    Rig rig;
    QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
    if (withOptions)
        rig.nm.addJoinWithOptions();
    if (homeHangs) {
        // Going back would wait a minute for the home network: the program ends after its own limit.
        rig.nm.holdActivations(QStringLiteral("slow"));
        NetworkManagerLimits patient = shortLimits();
        patient.join = std::chrono::minutes(1);
        rig.port = std::make_unique<NetworkManagerWifi>(rig.nm.clientBus(), patient);
        rig.app->ctx.wifi = rig.port.get();
        rig.app->ctx.timing.quitRestore = std::chrono::milliseconds(300);
    }
    rig.board.hold("/login");
    rig.app->state->deviceList()->addDevice();
    rig.scan();
    rig.exchange().setChosenAccessPoint(kB1);
    ActionRun verify(rig.app->state->newDevice(), &NewDeviceState::verifyNewDevice);
    QTRY_COMPARE_WITH_TIMEOUT(rig.board.heldCount(), 1, 30000);
    QCOMPARE(rig.nm.activeSsid(rig.wlan), kB1);

    // The program ends while the board has not answered: the computer is back on the home network, and
    // no profile with the board's password is left.
    QString onAtExit;
    QStringList profilesAtExit;
    rig.app->appExit.onExit = [&] {
        onAtExit = rig.nm.activeSsid(rig.wlan);
        profilesAtExit = rig.nm.profiles();
    };
    if (way == QLatin1String("tray")) {
        rig.app->state->tray()->quit();
    } else {
        rig.app->dialogs.queueAnswer(QStringLiteral("yes"));
        rig.app->state->confirmExit();
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.app->appExit.exits, 1, 10000);
    QCOMPARE(onAtExit, kHome);
    QCOMPARE(profilesAtExit, rig.profilesBefore);

    if (homeHangs)
        rig.nm.setActiveState(MockNetworkManager::activeNamed(QStringLiteral("slow")), 2);
    rig.app->dialogs.queueAnswer(QStringLiteral("OK"));
    QVERIFY(rig.board.releaseHeld(200, kLoginOk));
    QVERIFY(verify.ended(30000));
    QCOMPARE(rig.app->appExit.exits, 1);
    QCOMPARE(rig.nm.activeSsid(rig.wlan), kHome);
    QVERIFY2(rig.nm.error.isEmpty(), qPrintable(rig.nm.error));
}

void WifiJoinTest::overlappingExchangesEndAtHome()
{
    // A restart on the detail screen whose board is slow to answer; meanwhile the user goes back, presses
    // "+" and verifies a new board (none of the access points picked: the reminder).
    Rig rig;
    QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
    rig.nm.addJoinWithOptions();
    rig.answer("/login", 200, kLoginOk);
    rig.board.hold("/restart");
    rig.app->state->show(Screen::DeviceDetail);
    rig.scan();
    rig.exchange().setChosenAccessPoint(kB1);
    for (int i = 0; i < 4; ++i)
        rig.app->dialogs.queueAnswer(QStringLiteral("OK"));
    QPointer<DeviceDetailState> detail = rig.app->state->deviceDetail();
    ActionRun restart(detail.data(), &DeviceDetailState::restartDevice);
    QTRY_COMPARE_WITH_TIMEOUT(rig.board.heldCount(), 1, 30000);
    rig.app->state->deviceList()->addDevice();
    QCOMPARE(rig.exchange().chosenAccessPoint(), QString());
    ActionRun verify(rig.app->state->newDevice(), &NewDeviceState::verifyNewDevice);
    // Nothing of the second goes to the board while the first is under way.
    QTest::qWait(100);
    QCOMPARE(rig.board.requests().size(), 2);
    QVERIFY(rig.board.releaseHeld(200, kYes));
    QVERIFY(verify.ended(30000));
    // The restart's screen was left: its state went with it, and its outcome is not shown on the screen
    // the user is on now.
    QVERIFY(!detail);
    QVERIFY(!restart.hasEnded());
    QVERIFY(!rig.dialogs().contains(fa("successTitle") + " / " + fa("restartSuccess")));

    // The second, not joining, spoke to the board over the network the computer was on; the home network
    // at the end, without the board's profile.
    QCOMPARE(rig.board.requests().size(), 3);
    QCOMPARE(rig.onAt.value("/login"), kHome);
    QCOMPARE(rig.nm.activeSsid(rig.wlan), kHome);
    QCOMPARE(rig.nm.profiles(), rig.profilesBefore);
    QVERIFY(!rig.app->ctx.loadingOverlay().isShown());
    QVERIFY2(rig.nm.error.isEmpty(), qPrintable(rig.nm.error));
}

void WifiJoinTest::passwordNeverLogged()
{
    // Everything the client logs while it joins, fails to join and goes back, with all its categories on.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
    QLoggingCategory::setFilterRules(QStringLiteral("lumivoke.*.debug=true"));
    {
        Rig rig;
        QVERIFY2(rig.nm.ready(), qPrintable(rig.nm.error));
        rig.answer("/login", 200, kLoginOk);
        rig.app->state->deviceList()->addDevice();
        rig.scan();
        rig.exchange().setChosenAccessPoint(kB1);
        QVERIFY(finishes(rig.app->state->newDevice(), &NewDeviceState::verifyNewDevice, 30000));
        QCOMPARE(rig.onAt.value("/login"), kB1);
        rig.nm.refuseJoins(QStringLiteral("org.freedesktop.NetworkManager.Failed"));
        rig.app->dialogs.queueAnswer(QStringLiteral("OK"));
        QVERIFY(finishes(rig.app->state->newDevice(), &NewDeviceState::verifyNewDevice, 30000));
        QCOMPARE(rig.app->dialogs.shown.size(), 1);
    }
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QVERIFY(!logged.isEmpty());
    for (const QString &line : logged)
        QVERIFY2(!line.contains(kApPassword), qPrintable(line));
}

QTEST_MAIN(WifiJoinTest)
#include "tst_wifijoin.moc"
