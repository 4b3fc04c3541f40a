// The Wi-Fi port on Linux against NetworkManager as python-dbusmock plays it, on a private bus: the
// networks in range, joining a board's access point with a temporary profile and going back to the
// network before, and what each failure is reported as.
#include "support/MockNetworkManager.h"
#include "support/TestApp.h"

#include "app/NetworkManagerWifi.h"

#include <QTest>

#include <memory>

namespace {

// Shortened waits, so that a test which has to run into a limit ends quickly: a join that never
// comes up gives up after 800 ms instead of holding the run. The poll step has to stay well below
// the other two; at 20 ms, about 40 looks fit into one join.
NetworkManagerLimits shortLimits()
{
    NetworkManagerLimits limits;
    limits.join = std::chrono::milliseconds(800);
    limits.scan = std::chrono::milliseconds(300);
    limits.poll = std::chrono::milliseconds(20);
    return limits;
}

// Lets a test read a coroutine's answer as a plain value. The event loop keeps running during the
// wait, which the port needs because its D-Bus replies arrive there.
template<typename T>
T await(QCoro::Task<T> task)
{
    // 30 s is far above any limit in shortLimits(), so the warning points to a port that hangs,
    // not to one that reports a timeout.
    const bool finished = waitFor(task, 30000);
    if (!finished)
        qWarning("the port did not answer");
    return QCoro::waitFor(task);
}

// A computer at home: a Wi-Fi device on "HomeNet", two boards' access points and a café's open network
// in range.
struct Home
{
    // A constructor can't fail a test, so it stops early when the mock isn't ready and leaves the
    // paths empty. Each test therefore checks nm.ready() right after making a Home, before it uses
    // any of them.
    Home()
    {
        if (!nm.ready())
            return;
        wlan = nm.addWifiDevice();
        homeAp = nm.addAccessPoint(wlan, QStringLiteral("home"), QStringLiteral("HomeNet"), 80);
        boardB1 = nm.addAccessPoint(wlan, QStringLiteral("b1"), QStringLiteral("lumivoke_b1"), 40);
        boardB2 = nm.addAccessPoint(wlan, QStringLiteral("b2"), QStringLiteral("lumivoke_b2"), 65);
        // The false marks this network as open; the scan test expects the same false in its entry
        // for Cafe.
        nm.addAccessPoint(wlan, QStringLiteral("cafe"), QStringLiteral("Cafe"), 30, false);
        // This is the path of the home profile, not of its active connection: joinAndGoBack()
        // compares it with the first argument of ActivateConnection.
        home = nm.addActiveNetwork(wlan, QStringLiteral("home"), QStringLiteral("HomeNet"), homeAp);
        // Taken last, so that the list includes the home profile. Tests compare against it to see
        // that no temporary profile is left.
        profilesBefore = nm.profiles();
    }

    MockNetworkManager nm;
    QString wlan, homeAp, boardB1, boardB2, home;
    QStringList profilesBefore;
};

} // namespace

class WifiPortTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void scanListsEachNetworkOnceStrongestFirst();
    void joinAndGoBack_data();
    void joinAndGoBack();
    void restoreWhileJoining();
    void joinWithoutEarlierNetwork();
    void joinTheNetworkJoinedAlready();
    void joinThatDoesNotComeUp_data();
    void joinThatDoesNotComeUp();
    void failures_data();
    void failures();
};

void WifiPortTest::init()
{
    // The mock needs outside tools. Where they are missing, the tests are skipped with the reason
    // instead of failing; a skip in init() also keeps the test body from running.
    if (const QString missing = MockNetworkManager::missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void WifiPortTest::scanListsEachNetworkOnceStrongestFirst()
{
    Home h;
    QVERIFY2(h.nm.ready(), qPrintable(h.nm.error));
    // A second access point of the same board's network, stronger than the first, and a hidden network.
    h.nm.addAccessPoint(h.wlan, QStringLiteral("b1again"), QStringLiteral("lumivoke_b1"), 70);
    // At 90 it would head the list if it were kept. The expected list has no entry for it, so
    // networks without a name must be dropped.
    h.nm.addAccessPoint(h.wlan, QStringLiteral("hidden"), QString(), 90);
    // Declared after the mock, so it is destroyed first, while the bus it uses still exists.
    NetworkManagerWifi port(h.nm.clientBus(), shortLimits());

    const WifiScan scan = await(port.scan());
    QCOMPARE(scan.failure, WifiFailure::None);
    // Five access points with a name become four entries. lumivoke_b1 is seen at 40 and at 70 and
    // is listed once with 70, which puts it ahead of lumivoke_b2 at 65; with 40 it would come
    // third.
    QList<WifiNetwork> expected{{QStringLiteral("HomeNet"), 80, true},
                                {QStringLiteral("lumivoke_b1"), 70, true},
                                {QStringLiteral("lumivoke_b2"), 65, true},
                                {QStringLiteral("Cafe"), 30, false}};
    QCOMPARE(scan.networks, expected);
    // It asked the adapter for a fresh scan.
    QCOMPARE(h.nm.callsOf(h.wlan, QStringLiteral("RequestScan")).size(), 1);
    QVERIFY2(h.nm.error.isEmpty(), qPrintable(h.nm.error));
}

void WifiPortTest::joinAndGoBack_data()
{
    QTest::addColumn<bool>("withOptions"); // the daemon has AddAndActivateConnection2
    QTest::newRow("NetworkManager 1.16 on") << true;
    QTest::newRow("an older NetworkManager") << false;
}

void WifiPortTest::joinAndGoBack()
{
    QFETCH(bool, withOptions);
    Home h;
    QVERIFY2(h.nm.ready(), qPrintable(h.nm.error));
    if (withOptions)
        h.nm.addJoinWithOptions();
    NetworkManagerWifi port(h.nm.clientBus(), shortLimits());
    QCOMPARE(await(port.current()).ssid, QStringLiteral("HomeNet"));

    QCOMPARE(await(port.join(QStringLiteral("lumivoke_b2"), QStringLiteral("board pass 1"))), WifiFailure::None);
    QCOMPARE(h.nm.activeSsid(h.wlan), QStringLiteral("lumivoke_b2"));
    QCOMPARE(await(port.current()).ssid, QStringLiteral("lumivoke_b2"));
    // One temporary WPA-PSK profile with the password, never connected to on its own, on this device and
    // access point. Where the daemon can, it is kept in memory only and bound to this program's bus
    // connection: NetworkManager drops the network and the profile when the program ends without undoing
    // them.
    const QString method = withOptions ? QStringLiteral("AddAndActivateConnection2") : QStringLiteral("AddAndActivateConnection");
    const QList<QVariantList> added = h.nm.managerCalls(method);
    QCOMPARE(added.size(), 1);
    if (withOptions) {
        QVERIFY(h.nm.managerCalls(QStringLiteral("AddAndActivateConnection")).isEmpty());
        const auto options = qdbus_cast<QVariantMap>(added[0].value(3).value<QDBusArgument>());
        const auto option = [&options](const char *name) {
            const QVariant v = options.value(QLatin1String(name));
            return v.metaType() == QMetaType::fromType<QDBusVariant>() ? v.value<QDBusVariant>().variant().toString()
                                                                       : v.toString();
        };
        QCOMPARE(option("persist"), QStringLiteral("volatile"));
        QCOMPARE(option("bind-activation"), QStringLiteral("dbus-client"));
        QCOMPARE(options.size(), 2);
    }
    const auto profile = qdbus_cast<MockNetworkManager::Profile>(added[0].value(0).value<QDBusArgument>());
    QCOMPARE(profile.value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray(),
             QByteArray("lumivoke_b2"));
    QCOMPARE(profile.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("key-mgmt")).toString(),
             QStringLiteral("wpa-psk"));
    QCOMPARE(profile.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("psk")).toString(),
             QStringLiteral("board pass 1"));
    QCOMPARE(profile.value(QStringLiteral("connection")).value(QStringLiteral("autoconnect")).toBool(), false);
    QCOMPARE(profile.value(QStringLiteral("connection")).value(QStringLiteral("type")).toString(),
             QStringLiteral("802-11-wireless"));
    QCOMPARE(added[0].value(1).value<QDBusObjectPath>().path(), h.wlan);
    QCOMPARE(added[0].value(2).value<QDBusObjectPath>().path(), h.boardB2);
    QCOMPARE(h.nm.profiles().size(), h.profilesBefore.size() + 1);

    // Back home: the temporary profile is gone and the home profile is active again (deleted first: the
    // other way round, the deletion would leave the device disconnected).
    QCOMPARE(await(port.restore()), WifiFailure::None);
    QCOMPARE(h.nm.activeSsid(h.wlan), QStringLiteral("HomeNet"));
    QCOMPARE(h.nm.profiles(), h.profilesBefore);
    const QList<QVariantList> activated = h.nm.managerCalls(QStringLiteral("ActivateConnection"));
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated[0].value(0).value<QDBusObjectPath>().path(), h.home);

    // Nothing left to undo.
    QCOMPARE(await(port.restore()), WifiFailure::None);
    QCOMPARE(h.nm.managerCalls(QStringLiteral("ActivateConnection")).size(), 1);
    QCOMPARE(h.nm.activeSsid(h.wlan), QStringLiteral("HomeNet"));
    QVERIFY2(h.nm.error.isEmpty(), qPrintable(h.nm.error));
}

void WifiPortTest::restoreWhileJoining()
{
    // Going back is asked for (the program ends) while NetworkManager is still joining: the join is undone
    // once it is done.
    Home h;
    QVERIFY2(h.nm.ready(), qPrintable(h.nm.error));
    h.nm.addJoinWithOptions();
    NetworkManagerWifi port(h.nm.clientBus(), shortLimits());
    auto joining = port.join(QStringLiteral("lumivoke_b2"), QStringLiteral("pw"));
    QVERIFY(!joining.isReady());
    QCOMPARE(await(port.restore()), WifiFailure::None);
    QVERIFY(joining.isReady());
    QCOMPARE(QCoro::waitFor(joining), WifiFailure::None);
    QCOMPARE(h.nm.managerCalls(QStringLiteral("AddAndActivateConnection2")).size(), 1);
    QCOMPARE(h.nm.activeSsid(h.wlan), QStringLiteral("HomeNet"));
    QCOMPARE(h.nm.profiles(), h.profilesBefore);
    QVERIFY2(h.nm.error.isEmpty(), qPrintable(h.nm.error));
}

void WifiPortTest::joinWithoutEarlierNetwork()
{
    MockNetworkManager nm;
    QVERIFY2(nm.ready(), qPrintable(nm.error));
    const QString wlan = nm.addWifiDevice();
    nm.addAccessPoint(wlan, QStringLiteral("b1"), QStringLiteral("lumivoke_b1"), 40);
    NetworkManagerWifi port(nm.clientBus(), shortLimits());
    // With no active connection, current() gives an empty name.
    QCOMPARE(await(port.current()).ssid, QString());

    QCOMPARE(await(port.join(QStringLiteral("lumivoke_b1"), QStringLiteral("pw"))), WifiFailure::None);
    QCOMPARE(nm.activeSsid(wlan), QStringLiteral("lumivoke_b1"));
    QCOMPARE(await(port.restore()), WifiFailure::None);
    // Only the deletion: nothing to go back to.
    QCOMPARE(nm.profiles(), QStringList());
    // Deleting the profile also ended its connection, so the device is on no network, as before
    // the join.
    QCOMPARE(nm.activeSsid(wlan), QString());
    QVERIFY(nm.managerCalls(QStringLiteral("ActivateConnection")).isEmpty());
    QVERIFY2(nm.error.isEmpty(), qPrintable(nm.error));
}

void WifiPortTest::joinTheNetworkJoinedAlready()
{
    // The user is on the board's access point already (joined by hand): nothing is added, and going back
    // leaves them there.
    MockNetworkManager nm;
    QVERIFY2(nm.ready(), qPrintable(nm.error));
    const QString wlan = nm.addWifiDevice();
    const QString ap = nm.addAccessPoint(wlan, QStringLiteral("b1"), QStringLiteral("lumivoke_b1"), 40);
    nm.addActiveNetwork(wlan, QStringLiteral("byhand"), QStringLiteral("lumivoke_b1"), ap);
    NetworkManagerWifi port(nm.clientBus(), shortLimits());

    QCOMPARE(await(port.join(QStringLiteral("lumivoke_b1"), QStringLiteral("pw"))), WifiFailure::None);
    QCOMPARE(await(port.restore()), WifiFailure::None);
    QCOMPARE(nm.activeSsid(wlan), QStringLiteral("lumivoke_b1"));
    // Neither way of activating was used: join() saw that the network was on already, and
    // restore() had nothing recorded to undo.
    QVERIFY(nm.managerCalls(QStringLiteral("AddAndActivateConnection")).isEmpty());
    QVERIFY(nm.managerCalls(QStringLiteral("ActivateConnection")).isEmpty());
}

void WifiPortTest::joinThatDoesNotComeUp_data()
{
    // NetworkManager's number for the state: 1 is activating, 4 is deactivated. The mock never
    // moves it on, so with 1 the join can only end at its 800 ms limit.
    QTest::addColumn<uint>("state"); // of the new active connection, for good
    QTest::addColumn<WifiFailure>("failure");
    QTest::newRow("stays activating") << 1u << WifiFailure::TimedOut;
    QTest::newRow("deactivated (a wrong password)") << 4u << WifiFailure::JoinFailed;
}

// The replaced method really adds a profile and an active connection to the mock, with the row's
// state put in for %1, and returns both paths. The join thus gets a normal reply and learns of the
// failure only from the state, and there is something real to clean up. In the Python code args[1]
// is the device and args[2] the access point.
void WifiPortTest::joinThatDoesNotComeUp()
{
    QFETCH(uint, state);
    QFETCH(WifiFailure, failure);
    Home h;
    QVERIFY2(h.nm.ready(), qPrintable(h.nm.error));
    // NetworkManager takes the profile and starts, but the connection never gets up.
    h.nm.replace(QStringLiteral("AddAndActivateConnection"), QStringLiteral("a{sa{sv}}oo"), QStringLiteral("oo"),
                 QStringLiteral("main = objects['/org/freedesktop']\n"
                                "conn = main.AddWiFiConnection(args[1], 'slow', 'lumivoke_b2', '')\n"
                                "act = main.AddActiveConnection([args[1]], conn, args[2], 'slow', dbus.UInt32(%1))\n"
                                "ret = (dbus.ObjectPath(conn), dbus.ObjectPath(act))")
                     .arg(state));
    NetworkManagerWifi port(h.nm.clientBus(), shortLimits());

    QCOMPARE(await(port.join(QStringLiteral("lumivoke_b2"), QStringLiteral("pw"))), failure);
    // Nothing is left behind: the profile is gone and home is back, without a restore().
    QCOMPARE(h.nm.profiles(), h.profilesBefore);
    QCOMPARE(h.nm.activeSsid(h.wlan), QStringLiteral("HomeNet"));
    QCOMPARE(await(port.restore()), WifiFailure::None);
    // The one activation was made by the failed join on its way back home; the restore() after it
    // added none.
    QCOMPARE(h.nm.managerCalls(QStringLiteral("ActivateConnection")).size(), 1);
    QVERIFY2(h.nm.error.isEmpty(), qPrintable(h.nm.error));
}

void WifiPortTest::failures_data()
{
    // A keyword that failures() turns into a bus. After "refuse " comes the last part of the D-Bus
    // error name that the mock answers a join with.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("join");
    QTest::addColumn<WifiFailure>("joinFailure");
    QTest::addColumn<WifiFailure>("scanFailure");
    const QString b2 = QStringLiteral("lumivoke_b2");
    QTest::newRow("no NetworkManager on the bus") << "no manager" << b2 << WifiFailure::NotAvailable
                                                  << WifiFailure::NotAvailable;
    QTest::newRow("no bus at all") << "no bus" << b2 << WifiFailure::NotAvailable << WifiFailure::NotAvailable;
    QTest::newRow("no Wi-Fi device, only a wired one") << "wired only" << b2 << WifiFailure::NoAdapter
                                                       << WifiFailure::NoAdapter;
    // Home has no access point of this name. The scan itself works here and in the two rows below,
    // so only the join fails.
    QTest::newRow("not in range") << "home" << "lumivoke_far" << WifiFailure::NotInRange << WifiFailure::None;
    QTest::newRow("join refused") << "refuse Failed" << b2 << WifiFailure::JoinFailed << WifiFailure::None;
    QTest::newRow("not allowed") << "refuse PermissionDenied" << b2 << WifiFailure::NoPermission << WifiFailure::None;
}

void WifiPortTest::failures()
{
    QFETCH(QString, setup);
    QFETCH(QString, join);
    QFETCH(WifiFailure, joinFailure);
    QFETCH(WifiFailure, scanFailure);
    std::unique_ptr<Home> home;
    std::unique_ptr<MockNetworkManager> other;
    // QDBusConnection has no default constructor; each branch below assigns the real connection.
    QDBusConnection bus(QString{});
    if (setup == QLatin1String("no bus")) {
        // Nothing listens on this path, so the connection is never established. Qt still keeps it
        // under its name, which is why the test disconnects it at the end.
        bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
    } else if (setup == QLatin1String("no manager") || setup == QLatin1String("wired only")) {
        // The flag is true only for "wired only". With false the private bus is there, but no
        // NetworkManager answers on it.
        other = std::make_unique<MockNetworkManager>(setup == QLatin1String("wired only"));
        QVERIFY2(other->ready(), qPrintable(other->error));
        if (setup == QLatin1String("wired only"))
            other->addEthernetDevice();
        bus = other->clientBus();
    } else {
        home = std::make_unique<Home>();
        QVERIFY2(home->nm.ready(), qPrintable(home->nm.error));
        // mid(7) cuts off "refuse " with its space: "refuse PermissionDenied" gives
        // org.freedesktop.NetworkManager.PermissionDenied.
        if (setup.startsWith(QLatin1String("refuse ")))
            home->nm.refuseJoins(QStringLiteral("org.freedesktop.NetworkManager.") + setup.mid(7));
        bus = home->nm.clientBus();
    }
    NetworkManagerWifi port(bus, shortLimits());

    const WifiScan scan = await(port.scan());
    QCOMPARE(scan.failure, scanFailure);
    // The list is empty exactly when the scan failed: a failed scan carries no networks, and a
    // good one finds those of Home.
    QCOMPARE(scan.networks.isEmpty(), scanFailure != WifiFailure::None);
    QCOMPARE(await(port.join(join, QStringLiteral("pw"))), joinFailure);
    if (home) {
        // Nothing changed: home is still on, and no profile was added.
        QCOMPARE(home->nm.activeSsid(home->wlan), QStringLiteral("HomeNet"));
        QCOMPARE(home->nm.profiles(), home->profilesBefore);
        QCOMPARE(await(port.current()).ssid, QStringLiteral("HomeNet"));
    } else {
        // Without a manager or an adapter, current() fails for the same reason as the join, so the
        // row's join failure serves for both.
        QCOMPARE(await(port.current()).failure, joinFailure);
    }
    // No join succeeded, so restore() has nothing to undo and reports success, even with no bus to
    // talk to.
    QCOMPARE(await(port.restore()), WifiFailure::None);
    if (setup == QLatin1String("no bus"))
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

// An event loop without a GUI is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(WifiPortTest)
#include "tst_wifiport.moc"
