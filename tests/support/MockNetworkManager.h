#pragma once

// A private D-Bus daemon with python-dbusmock's NetworkManager on it, for the Wi-Fi port and what uses it.
// The test sets up devices, access points and profiles through the mock's own interface and reads back
// what NetworkManager would show: the device's active network, the stored profiles, the calls it got.
//
//     MockNetworkManager nm;                    // a bus and NetworkManager on it
//     QVERIFY2(nm.ready(), qPrintable(nm.error));
//     const QString wlan = nm.addWifiDevice();
//     nm.addAccessPoint(wlan, "b1", "lumivoke_b1", 70);
//     NetworkManagerWifi port(nm.clientBus());
//
// Every object it starts ends with it. The daemon's and the mock's output is dropped: the mock logs the
// arguments of every call, a password among them.

#include "core/Ports.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

Q_DECLARE_METATYPE(WifiFailure)

// Readable in a failed comparison.
inline char *toString(WifiFailure failure)
{
    static const char *const names[] = {"None",      "NotAvailable", "NoPermission", "NoAdapter",
                                        "NotInRange", "JoinFailed",   "TimedOut"};
    return qstrdup(names[int(failure)]);
}

inline char *toString(const WifiNetwork &n)
{
    return qstrdup(QStringLiteral("%1 %2% %3").arg(n.ssid).arg(n.strength).arg(n.secured ? "secured" : "open").toUtf8().constData());
}

class MockNetworkManager
{
public:
    using Profile = QMap<QString, QVariantMap>;

    static constexpr const char *kService = "org.freedesktop.NetworkManager";
    static constexpr const char *kMainObject = "/org/freedesktop";
    static constexpr const char *kManagerPath = "/org/freedesktop/NetworkManager";
    static constexpr const char *kMockInterface = "org.freedesktop.DBus.Mock";
    // NM_DEVICE_STATE_ACTIVATED, and the mock's security flag for WPA-PSK (NM_802_11_AP_SEC_KEY_MGMT_PSK).
    static constexpr int kActivated = 100;
    static constexpr uint kPsk = 0x100;

    // What the test needs that may be missing on a machine: scripts/setup installs both.
    static QString missingTools()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon is not installed (Debian: dbus-daemon)");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock/templates/networkmanager.py")))
            return QStringLiteral("python-dbusmock is not installed (Debian: python3-dbusmock)");
        return {};
    }

    // A bus, with NetworkManager on it unless `withManager` is false.
    explicit MockNetworkManager(bool withManager = true)
    {
        qDBusRegisterMetaType<Profile>();
        if (!startBus() || !withManager)
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        m_mock.setProcessEnvironment(env);
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.setStandardErrorFile(QProcess::nullDevice());
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      QStringLiteral("networkmanager")});
        const bool up = QTest::qWaitFor(
            [&] {
                return m_mock.state() != QProcess::NotRunning &&
                       probe().interface()->isServiceRegistered(QLatin1String(kService)).value();
            },
            20000);
        if (!up)
            error = QStringLiteral("the mock NetworkManager did not come up");
    }

    ~MockNetworkManager()
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        for (QProcess *p : {&m_mock, &m_daemon}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }

    MockNetworkManager(const MockNetworkManager &) = delete;
    MockNetworkManager &operator=(const MockNetworkManager &) = delete;

    bool ready() const { return error.isEmpty(); }

    // A new connection of its own to the private bus, for the port under test.
    QDBusConnection clientBus() { return connect(QStringLiteral("client")); }

    // Its own connection, for setting up and reading back.
    QDBusConnection probe()
    {
        if (m_probe.isEmpty())
            m_probe = connect(QStringLiteral("probe")).name();
        return QDBusConnection(m_probe);
    }

    // ---- Setting up, through the mock's interface ----

    QString addWifiDevice(const QString &name = QStringLiteral("wlan0"))
    {
        return mockCall(QStringLiteral("AddWiFiDevice"), {name, name, kActivated}).toString();
    }
    QString addEthernetDevice(const QString &name = QStringLiteral("eth0"))
    {
        return mockCall(QStringLiteral("AddEthernetDevice"), {name, name, kActivated}).toString();
    }
    QString addAccessPoint(const QString &device, const QString &name, const QString &ssid, int strength,
                           bool secured = true)
    {
        static int mac = 0x10;
        const QString hw = QStringLiteral("02:00:00:00:00:%1").arg(++mac & 0xff, 2, 16, QLatin1Char('0'));
        return mockCall(QStringLiteral("AddAccessPoint"),
                        {device, name, ssid, hw, 2u, 2412u, 54000u, QVariant::fromValue(uchar(strength)),
                         secured ? kPsk : 0u})
            .toString();
    }
    void removeAccessPoint(const QString &device, const QString &ap)
    {
        mockCall(QStringLiteral("RemoveAccessPoint"), {device, ap});
    }
    // A stored profile for the network (one of the access points' names), active on the device.
    QString addActiveNetwork(const QString &device, const QString &name, const QString &ssid, const QString &ap)
    {
        const QString profile = mockCall(QStringLiteral("AddWiFiConnection"), {device, name, ssid, QStringLiteral("wpa-psk")}).toString();
        mockCall(QStringLiteral("AddActiveConnection"),
                 {QStringList{device}, profile, ap, name, 2u /* NM_ACTIVE_CONNECTION_STATE_ACTIVATED */});
        return profile;
    }
    // From now on NetworkManager's method runs this Python code instead (python-dbusmock's AddMethod: `args`
    // are the arguments, `ret` the answer, `objects` the mock's objects by path; it may raise a
    // dbus.exceptions.DBusException).
    void replace(const QString &method, const QString &signature, const QString &outSignature, const QString &code)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kManagerPath),
                                                        QLatin1String(kMockInterface), QStringLiteral("AddMethod"));
        m.setArguments({QString(), method, signature, outSignature, code});
        check(probe().call(m));
    }
    // From now on NetworkManager has AddAndActivateConnection2 (NetworkManager 1.16 on; the template lacks
    // it): it joins as AddAndActivateConnection does, whatever the options, and gives no results back.
    void addJoinWithOptions()
    {
        m_joinWithOptions = true;
        replace(QStringLiteral("AddAndActivateConnection2"), QStringLiteral("a{sa{sv}}ooa{sv}"), QStringLiteral("ooa{sv}"),
                QStringLiteral("conn, act = self.add_and_activate_connection(self, args[0], args[1], args[2])\n"
                               "ret = (conn, act, dbus.Dictionary({}, signature='sv'))"));
    }
    // From now on NetworkManager answers AddAndActivateConnection (and AddAndActivateConnection2 when it
    // has it) with this error ("org.freedesktop.NetworkManager.Failed").
    void refuseJoins(const QString &errorName)
    {
        const QString refusal =
            QStringLiteral("raise dbus.exceptions.DBusException('refused by the test', name='%1')").arg(errorName);
        replace(QStringLiteral("AddAndActivateConnection"), QStringLiteral("a{sa{sv}}oo"), QStringLiteral("oo"), refusal);
        if (m_joinWithOptions)
            replace(QStringLiteral("AddAndActivateConnection2"), QStringLiteral("a{sa{sv}}ooa{sv}"),
                    QStringLiteral("ooa{sv}"), refusal);
    }
    // From now on a profile activated with ActivateConnection stays activating (the network before does not
    // come back) until setActiveState() says otherwise; its active connection is `activeNamed(name)`.
    void holdActivations(const QString &name)
    {
        replace(QStringLiteral("ActivateConnection"), QStringLiteral("ooo"), QStringLiteral("o"),
                QStringLiteral("main = objects['/org/freedesktop']\n"
                               "ret = dbus.ObjectPath(main.AddActiveConnection([args[1]], args[0], args[2], '%1', dbus.UInt32(1)))")
                    .arg(name));
    }
    static QString activeNamed(const QString &name)
    {
        return QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/") + name;
    }
    // NM_ACTIVE_CONNECTION_STATE_*: 1 activating, 2 activated, 4 deactivated.
    void setActiveState(const QString &active, uint state)
    {
        mockCall(QStringLiteral("SetProperty"), {active, QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                                                 QStringLiteral("State"), QVariant::fromValue(QDBusVariant(state))});
    }

    // NetworkManager's overall state (NM_STATE_*: 20 disconnected, 50 local, 60 site, 70 global), with the
    // signals NetworkManager sends when it changes.
    void setState(uint state) { mockCall(QStringLiteral("SetGlobalConnectionState"), {state}); }

    // ---- Reading back ----

    // The name of the network active on the device: its profile's SSID; "" when none is active.
    QString activeSsid(const QString &device)
    {
        const QString active = get(device, QStringLiteral("org.freedesktop.NetworkManager.Device"),
                                   QStringLiteral("ActiveConnection"))
                                   .value<QDBusObjectPath>()
                                   .path();
        if (active.isEmpty() || active == QLatin1String("/"))
            return {};
        const QString profile = get(active, QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                                    QStringLiteral("Connection"))
                                    .value<QDBusObjectPath>()
                                    .path();
        return QString::fromUtf8(settingsOf(profile).value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray());
    }

    // The stored profiles (Settings.ListConnections).
    QStringList profiles()
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService),
                                                        QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                                        QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                                        QStringLiteral("ListConnections"));
        const QDBusMessage reply = check(probe().call(m));
        QStringList out;
        for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0).value<QDBusArgument>()))
            out << p.path();
        return out;
    }

    Profile settingsOf(const QString &profile)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), profile,
                                                        QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
                                                        QStringLiteral("GetSettings"));
        const QDBusMessage reply = check(probe().call(m));
        return qdbus_cast<Profile>(reply.arguments().value(0).value<QDBusArgument>());
    }

    // The arguments of every call of a method of the object, in order.
    QList<QVariantList> callsOf(const QString &path, const QString &method)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), path, QLatin1String(kMockInterface),
                                                        QStringLiteral("GetMethodCalls"));
        m.setArguments({method});
        const QDBusMessage reply = check(probe().call(m));
        QList<QVariantList> calls;
        const QDBusArgument all = reply.arguments().value(0).value<QDBusArgument>();
        all.beginArray();
        while (!all.atEnd()) {
            quint64 when = 0;
            QVariantList args;
            all.beginStructure();
            all >> when >> args;
            all.endStructure();
            for (QVariant &a : args) {
                if (a.canConvert<QDBusVariant>())
                    a = a.value<QDBusVariant>().variant();
            }
            calls << args;
        }
        all.endArray();
        return calls;
    }

    QList<QVariantList> managerCalls(const QString &method) { return callsOf(QLatin1String(kManagerPath), method); }

    QString address;
    QString error;

private:
    bool startBus()
    {
        if (const QString missing = missingTools(); !missing.isEmpty()) {
            error = missing;
            return false;
        }
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        if (!QTest::qWaitFor([&] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, 10000) ||
            !m_daemon.canReadLine()) {
            error = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return true;
    }

    QDBusConnection connect(const QString &role)
    {
        const QString name = QStringLiteral("mock-nm-%1-%2").arg(role, QUuid::createUuid().toString(QUuid::Id128));
        m_connections << name;
        return QDBusConnection::connectToBus(address, name);
    }

    QVariant mockCall(const QString &method, const QVariantList &args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kMainObject),
                                                        QLatin1String(kMockInterface), method);
        m.setArguments(args);
        return check(probe().call(m)).arguments().value(0);
    }

    QVariant get(const QString &path, const QString &interface, const QString &name)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kService), path,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
        m.setArguments({interface, name});
        return check(probe().call(m)).arguments().value(0).value<QDBusVariant>().variant();
    }

    QDBusMessage check(const QDBusMessage &reply)
    {
        if (reply.type() == QDBusMessage::ErrorMessage && error.isEmpty())
            error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return reply;
    }

    QProcess m_daemon;
    QProcess m_mock;
    QString m_probe;
    QStringList m_connections;
    bool m_joinWithOptions = false;
};
