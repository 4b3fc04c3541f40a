#pragma once

// Small interfaces to the platform. Each has a real implementation (PlatformPorts.cpp, QmlDialogPresenter,
// the Wi-Fi port of each platform) and a scripted one for tests (tests/support/FakePorts.h); the Wi-Fi
// port is tested against a mock NetworkManager instead.

#include <optional>
#include <QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QUrl>

// What a message dialog gives back: "OK", "Cancel", or nothing when it was dismissed
// (a click outside it, Escape).
using DialogOutcome = std::optional<QString>;

class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;
    // Texts arrive already looked up; the presenter shows them right to left and right-aligned.
    virtual QCoro::Task<DialogOutcome> alert(QString title, QString message, QString okText) = 0;
    virtual QCoro::Task<DialogOutcome> confirm(QString title, QString message, QString cancelText,
                                               QString okText) = 0;
    // The exit dialog, in the platform's default direction: true for "yes" (the dialog stays open: the
    // caller ends the program), false for "no", nothing when dismissed.
    virtual QCoro::Task<std::optional<bool>> exitDialog(QString title, QString message, QString noText,
                                                        QString yesText) = 0;
};

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // Opens the address in the system browser; false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
};

// Ends the program. The one the context holds is AppQuit (core/AppQuit.h) around the platform's: every way
// out goes back to the earlier network first.
class AppExit
{
public:
    virtual ~AppExit() = default;
    virtual void exitApp() = 0;
};

// Whether the program starts with the user's desktop session (an autostart entry of the desktop, or the
// Run key on Windows).
class Autostart
{
public:
    virtual ~Autostart() = default;
    // Puts the entry in place for this program, or removes it; false when that failed.
    virtual bool setEnabled(bool on) = 0;
};

class LocationPermission
{
public:
    virtual ~LocationPermission() = default;
    // Whether the program holds the permission; nothing when the question failed.
    virtual QCoro::Task<std::optional<bool>> isGranted() = 0;
    // Asks the user; the answer, or nothing when the request failed.
    virtual QCoro::Task<std::optional<bool>> request() = 0;
};

// What the Wi-Fi port and its users log ("lumivoke.wifi"): never a password.
Q_DECLARE_LOGGING_CATEGORY(lcWifi)

// Why the Wi-Fi port could not do what it was asked.
enum class WifiFailure {
    None,
    NotAvailable, // nothing on this computer answers: no network service (or none this program can use)
    NoPermission, // the network service refused this program
    NoAdapter,    // the computer has no Wi-Fi adapter
    NotInRange,   // the network is not among those in range
    JoinFailed,   // the network was found, but joining it failed
    TimedOut,     // joining took longer than allowed
};

// One network in range: the strongest of its access points.
struct WifiNetwork
{
    QString ssid;
    int strength = 0; // percent
    bool secured = false;

    bool operator==(const WifiNetwork &) const = default;
};

// The networks in range, one per name, the strongest first; empty when `failure` says why.
struct WifiScan
{
    WifiFailure failure = WifiFailure::None;
    QList<WifiNetwork> networks;
};

// The network joined now: its name, "" when none is.
struct WifiCurrent
{
    WifiFailure failure = WifiFailure::None;
    QString ssid;
};

// The computer's Wi-Fi: joining a board's own access point for an exchange and going back afterwards.
// join() adds a temporary profile (never connected to on its own) and remembers the network joined
// before it; restore() removes that profile and joins the remembered network again. A password is only
// ever handed to the platform, never logged.
class WifiPort
{
public:
    virtual ~WifiPort() = default;
    // Asks the adapter for a fresh scan, then lists what is in range.
    virtual QCoro::Task<WifiScan> scan() = 0;
    virtual QCoro::Task<WifiCurrent> current() = 0;
    // Joins the network and waits (bounded) until it is joined or has failed. On a failure nothing is
    // left behind: the temporary profile is gone and the network joined before is back. Joining the
    // network that is joined already changes nothing and leaves nothing for restore().
    virtual QCoro::Task<WifiFailure> join(QString ssid, QString password) = 0;
    // Back to the network joined before the last successful join(); nothing to do without one.
    virtual QCoro::Task<WifiFailure> restore() = 0;
};

// What the computer says of its network and its sleep, for the channel: whether there is a network to
// connect over, and that the computer has just woken. One implementation per platform (the app's
// NetworkWatch*.cpp); a port that cannot tell says that the network is there.
class NetworkWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False only while the system says that there is no network at all.
    bool isAvailable() const { return m_available; }

Q_SIGNALS:
    // The network went away or came back.
    void availableChanged(bool available);
    // The computer has resumed from sleep or hibernation: connections made before may be dead.
    void woke();

protected:
    void setAvailable(bool available)
    {
        if (m_available == available)
            return;
        m_available = available;
        Q_EMIT availableChanged(available);
    }

private:
    bool m_available = true;
};
