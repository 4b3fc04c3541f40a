#pragma once

#include "core/Ports.h"

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <optional>

// How long the NetworkManager port waits for what it asked for.
struct NetworkManagerLimits
{
    std::chrono::milliseconds join{30'000}; // a joined network, or the one before it, to come up
    std::chrono::milliseconds scan{4'000};  // a requested scan to finish
    std::chrono::milliseconds poll{250};    // between two looks at a state
};

// The Wi-Fi port on Linux: NetworkManager's D-Bus API (org.freedesktop.NetworkManager), on the system bus
// unless given another connection. Every call is asynchronous, and the system bus is connected to off the
// UI thread at first use: the UI thread never waits on the bus. The first device of type Wi-Fi is the
// adapter. join() adds and activates a profile of its own (WPA-PSK,
// never connected to automatically) with the access point as its specific object; restore() deletes that
// profile and then activates the profile that was active on the device before. The profile is kept in
// memory only and bound to this program's bus connection (AddAndActivateConnection2, NetworkManager 1.16
// on): should the program end without restore(), NetworkManager drops the network and the profile itself;
// an older NetworkManager stores it like any other until restore() deletes it. One join() or restore()
// runs at a time: a restore() asked for while a join() runs undoes that join once it is done.
class NetworkManagerWifi : public QObject, public WifiPort
{
    Q_OBJECT
public:
    // On the system bus (DBUS_SYSTEM_BUS_ADDRESS, when set, says where it is).
    explicit NetworkManagerWifi(NetworkManagerLimits limits = NetworkManagerLimits(), QObject *parent = nullptr);
    NetworkManagerWifi(QDBusConnection bus, NetworkManagerLimits limits = NetworkManagerLimits(),
                       QObject *parent = nullptr);
    ~NetworkManagerWifi() override;

    QCoro::Task<WifiScan> scan() override;
    QCoro::Task<WifiCurrent> current() override;
    QCoro::Task<WifiFailure> join(QString ssid, QString password) override;
    QCoro::Task<WifiFailure> restore() override;

Q_SIGNALS:
    void turnEnded();

private:
    class Turn;
    QCoro::Task<> waitForTurn();
    QCoro::Task<QDBusConnection> connection();
    QCoro::Task<WifiFailure> undo();

    std::optional<QDBusConnection> m_bus; // none until the system bus is connected to
    NetworkManagerLimits m_limits;
    // What the last successful join left for restore(); all empty when nothing is to be undone.
    QString m_device;          // the Wi-Fi device's object path
    QString m_temporary;       // the profile join() added
    QString m_previous;        // the profile active before it, "" when none was
    bool m_busy = false;       // a join() or restore() holds the turn
    bool m_joinOptions = true; // the daemon has AddAndActivateConnection2, as far as is known
};
