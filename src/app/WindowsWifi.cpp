// The Wi-Fi port on Windows, over the Native Wifi API (wlanapi). Its calls return at once; what takes time
// (a scan, a connection) is waited for by looking again every quarter second, so the UI thread never
// blocks. The first wireless interface is the adapter. join() adds a temporary profile (manual
// connection mode, the password as its pass phrase), connects with it and remembers the profile that was
// connected before; restore() deletes the temporary profile and connects that profile again.
#include "app/PlatformPorts.h"
#include "app/WlanProfile.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <wlanapi.h>

namespace {

using namespace std::chrono_literals;
// Counted from the start of a wait, so a restore() that follows a failed join gets its own thirty
// seconds.
constexpr auto kJoinLimit = 30s;
constexpr auto kScanWait = 4s; // drivers finish a scan within four seconds
constexpr auto kPoll = 250ms;

// Errors with one meaning wherever they occur are mapped here; for the rest the caller names the
// failure that fits its step, such as NotAvailable for a query or JoinFailed for a connection.
WifiFailure failureOf(DWORD error, WifiFailure otherwise)
{
    switch (error) {
    case ERROR_SERVICE_NOT_ACTIVE:
    case ERROR_SERVICE_DOES_NOT_EXIST:
    case ERROR_NOT_SUPPORTED:
    case RPC_S_SERVER_UNAVAILABLE:
        return WifiFailure::NotAvailable;
    case ERROR_ACCESS_DENIED:
        return WifiFailure::NoPermission;
    case ERROR_INVALID_STATE: // the radio is off
        return WifiFailure::JoinFailed;
    default:
        return otherwise;
    }
}

// Owns a buffer that the WLAN API allocates: the call fills `p` through its address, and the
// buffer is freed at the end of the scope, on early returns too.
template<typename T>
struct WlanMemory
{
    T *p = nullptr;
    ~WlanMemory()
    {
        if (p)
            WlanFreeMemory(p);
    }
};

// A client handle and the first wireless interface, for one operation.
struct Wlan
{
    // Null unless the service was opened, which is how the destructor knows whether there is
    // something to close.
    HANDLE handle = nullptr;
    GUID adapter{};
    WifiFailure failure = WifiFailure::None;

    // Does not throw: whatever goes wrong ends up in `failure`, so callers check ok() before they
    // use the handle or the adapter. The handle stays open when listing the interfaces fails, and
    // the destructor closes it.
    Wlan()
    {
        DWORD version = 0;
        const DWORD opened = WlanOpenHandle(2, nullptr, &version, &handle);
        if (opened != ERROR_SUCCESS) {
            handle = nullptr;
            failure = failureOf(opened, WifiFailure::NotAvailable);
            return;
        }
        WlanMemory<WLAN_INTERFACE_INFO_LIST> interfaces;
        const DWORD listed = WlanEnumInterfaces(handle, nullptr, &interfaces.p);
        if (listed != ERROR_SUCCESS) {
            failure = failureOf(listed, WifiFailure::NotAvailable);
            return;
        }
        // Must come before the first entry is read, as a machine without wireless hardware gives
        // an empty list and no error.
        if (interfaces.p->dwNumberOfItems == 0) {
            failure = WifiFailure::NoAdapter;
            return;
        }
        adapter = interfaces.p->InterfaceInfo[0].InterfaceGuid;
    }
    ~Wlan()
    {
        if (handle)
            WlanCloseHandle(handle, nullptr);
    }
    Wlan(const Wlan &) = delete;
    Wlan &operator=(const Wlan &) = delete;
    bool ok() const { return failure == WifiFailure::None; }
};

// The SSID is a counted byte array without a terminating null, so its length has to be passed
// along.
QString ssidText(const DOT11_SSID &ssid)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(ssid.ucSSID), int(ssid.uSSIDLength));
}

// The profile connected now and its network, both "" when none is.
struct Connected
{
    QString profile;
    QString ssid;
};

// A failed query also gives the empty result, so callers cannot tell it from being disconnected;
// connectedTo() simply looks again.
Connected connectedOn(const Wlan &wlan)
{
    DWORD size = 0;
    WlanMemory<WLAN_CONNECTION_ATTRIBUTES> attributes;
    const DWORD asked = WlanQueryInterface(wlan.handle, &wlan.adapter, wlan_intf_opcode_current_connection, nullptr,
                                           &size, reinterpret_cast<PVOID *>(&attributes.p), nullptr);
    Connected now;
    // While the interface is still associating or authenticating it does not count as connected,
    // so a join is not reported as done too early.
    if (asked != ERROR_SUCCESS || !attributes.p || attributes.p->isState != wlan_interface_state_connected)
        return now; // ERROR_INVALID_STATE: not connected
    now.profile = QString::fromWCharArray(attributes.p->strProfileName);
    now.ssid = ssidText(attributes.p->wlanAssociationAttributes.dot11Ssid);
    return now;
}

// A network as the port reports it, together with the authentication and cipher that profileXml()
// needs to write a matching profile.
struct Available
{
    WifiNetwork network;
    DOT11_AUTH_ALGORITHM auth = DOT11_AUTH_ALGO_80211_OPEN;
    DOT11_CIPHER_ALGORITHM cipher = DOT11_CIPHER_ALGO_NONE;
};

// The networks in range, one per name, the strongest first.
WifiFailure available(const Wlan &wlan, QList<Available> &out)
{
    WlanMemory<WLAN_AVAILABLE_NETWORK_LIST> list;
    const DWORD listed = WlanGetAvailableNetworkList(wlan.handle, &wlan.adapter, 0, nullptr, &list.p);
    if (listed != ERROR_SUCCESS)
        return failureOf(listed, WifiFailure::NotAvailable);
    for (DWORD i = 0; i < list.p->dwNumberOfItems; ++i) {
        const WLAN_AVAILABLE_NETWORK &entry = list.p->Network[i];
        Available a;
        a.network.ssid = ssidText(entry.dot11Ssid);
        a.network.strength = int(entry.wlanSignalQuality);
        a.network.secured = entry.bSecurityEnabled != FALSE;
        a.auth = entry.dot11DefaultAuthAlgorithm;
        a.cipher = entry.dot11DefaultCipherAlgorithm;
        // A network that hides its name comes with an empty SSID and could not be picked by name.
        if (a.network.ssid.isEmpty())
            continue;
        // A network with a stored profile is listed twice: the stronger entry stays.
        const auto same = std::find_if(out.begin(), out.end(),
                                       [&a](const Available &b) { return b.network.ssid == a.network.ssid; });
        // Entries of 40 and 70 for one name leave the one of 70, with its own authentication and
        // cipher; at equal strength the first stays.
        if (same == out.end())
            out << a;
        else if (same->network.strength < a.network.strength)
            *same = a;
    }
    // Equal strengths are ordered by name, so the list does not depend on the order in which the
    // driver reports them.
    std::stable_sort(out.begin(), out.end(), [](const Available &a, const Available &b) {
        if (a.network.strength != b.network.strength)
            return a.network.strength > b.network.strength;
        return a.network.ssid < b.network.ssid;
    });
    return WifiFailure::None;
}

// Names and pass phrases may hold characters that would break the markup: a&b's becomes
// a&amp;b&apos;s.
QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

// The temporary profile: connected to by hand only, WPA2 (or WPA) personal with the pass phrase, or open.
QString profileXml(const QString &name, const Available &network, const QString &password)
{
    // Written as hexadecimal bytes, so the SSID itself needs no escaping: "Ab" becomes 4162.
    const QByteArray ssid = network.network.ssid.toUtf8();
    QString security;
    if (!network.network.secured) {
        security = QStringLiteral("<authEncryption><authentication>open</authentication>"
                                  "<encryption>none</encryption><useOneX>false</useOneX></authEncryption>");
    } else {
        // Only WPA_PSK selects WPAPSK and only TKIP selects TKIP; every other value the network
        // reports falls to WPA2PSK and AES.
        const bool wpa2 = network.auth != DOT11_AUTH_ALGO_WPA_PSK;
        const bool aes = network.cipher != DOT11_CIPHER_ALGO_TKIP;
        // All three values go into one arg() call, which replaces them in a single pass: a pass
        // phrase containing "%1" stays as typed.
        security = QStringLiteral("<authEncryption><authentication>%1</authentication><encryption>%2</encryption>"
                                  "<useOneX>false</useOneX></authEncryption><sharedKey><keyType>passPhrase</keyType>"
                                  "<protected>false</protected><keyMaterial>%3</keyMaterial></sharedKey>")
                       .arg(wpa2 ? QStringLiteral("WPA2PSK") : QStringLiteral("WPAPSK"),
                            aes ? QStringLiteral("AES") : QStringLiteral("TKIP"), xmlEscaped(password));
    }
    return QStringLiteral("<?xml version=\"1.0\"?>"
                          "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
                          "<name>%1</name><SSIDConfig><SSID><hex>%2</hex></SSID></SSIDConfig>"
                          "<connectionType>ESS</connectionType><connectionMode>manual</connectionMode>"
                          "<MSM><security>%3</security></MSM></WLANProfile>")
        .arg(xmlEscaped(name), QString::fromLatin1(ssid.toHex().toUpper()), security);
}

// Success means only that Windows accepted the request. The connection comes up later, which
// connectedTo() waits for.
DWORD connectWith(const Wlan &wlan, const QString &profile)
{
    // Held in a local because the parameters keep only a pointer to its characters, which must
    // last through the call.
    const std::wstring name = profile.toStdWString();
    WLAN_CONNECTION_PARAMETERS parameters{};
    parameters.wlanConnectionMode = wlan_connection_mode_profile;
    parameters.strProfile = name.c_str();
    parameters.dot11BssType = dot11_BSS_type_infrastructure;
    return WlanConnect(wlan.handle, &wlan.adapter, &parameters, nullptr);
}

// Waits until the interface is connected to the network.
QCoro::Task<WifiFailure> connectedTo(QString ssid)
{
    const QDeadlineTimer deadline(kJoinLimit);
    for (;;) {
        {
            // A new handle for each look, closed at the end of this block, so none is held during
            // the sleep; a service that stops meanwhile ends the wait with its failure.
            const Wlan wlan;
            if (!wlan.ok())
                co_return wlan.failure;
            if (connectedOn(wlan).ssid == ssid)
                co_return WifiFailure::None;
        }
        // Checked after the look, so a network that is already up succeeds at once and one that
        // comes up during the last sleep is still noticed.
        if (deadline.hasExpired())
            co_return WifiFailure::TimedOut;
        co_await QCoro::sleepFor(kPoll);
    }
}

// Between operations only the two profile names are kept. A non-empty m_temporary means that a
// join is still to be undone by restore().
class WindowsWifi : public WifiPort
{
public:
    QCoro::Task<WifiScan> scan() override
    {
        WifiScan result;
        {
            const Wlan wlan;
            if (!wlan.ok()) {
                result.failure = wlan.failure;
                co_return result;
            }
            // A refused scan is only logged: the list read after the wait then shows the networks
            // Windows already knows of.
            const DWORD asked = WlanScan(wlan.handle, &wlan.adapter, nullptr, nullptr, nullptr);
            if (asked != ERROR_SUCCESS)
                qCDebug(lcWifi) << "the scan was not started:" << asked;
        }
        co_await QCoro::sleepFor(kScanWait);
        // Opened anew after the wait, as the first handle was closed with its block and the
        // adapter may have gone in the meantime.
        const Wlan wlan;
        if (!wlan.ok()) {
            result.failure = wlan.failure;
            co_return result;
        }
        QList<Available> networks;
        result.failure = available(wlan, networks);
        for (const Available &a : networks)
            result.networks << a.network;
        co_return result;
    }

    // Not being connected is no failure: the name is then empty and the failure stays None.
    QCoro::Task<WifiCurrent> current() override
    {
        WifiCurrent result;
        const Wlan wlan;
        if (!wlan.ok())
            result.failure = wlan.failure;
        else
            result.ssid = connectedOn(wlan).ssid;
        co_return result;
    }

    QCoro::Task<WifiFailure> join(QString ssid, QString password) override
    {
        // An earlier join is undone first, because the names stored below would overwrite the only
        // record of its profile and of the one to go back to.
        if (!m_temporary.isEmpty())
            co_await restore();
        // The prefix keeps the name apart from a profile named after the network alone: for "Cafe"
        // it is "Lumivoke Cafe".
        const QString temporary = QStringLiteral("Lumivoke ") + ssid;
        Connected before;
        {
            const Wlan wlan;
            if (!wlan.ok())
                co_return wlan.failure;
            // Read before the connection is changed, as afterwards the profile to return to could
            // no longer be asked for.
            before = connectedOn(wlan);
            if (before.ssid == ssid)
                co_return WifiFailure::None; // joined already (by hand): nothing to undo afterwards
            QList<Available> networks;
            if (const WifiFailure failure = available(wlan, networks); failure != WifiFailure::None)
                co_return failure;
            const auto network = std::find_if(networks.cbegin(), networks.cend(),
                                              [&ssid](const Available &a) { return a.network.ssid == ssid; });
            // The network has to be in the list, since its security settings are taken from there.
            if (network == networks.cend())
                co_return WifiFailure::NotInRange;
            const std::wstring xml = profileXml(temporary, *network, password).toStdWString();
            DWORD reason = 0;
            // TRUE lets it replace a profile of the same name, so one left behind by an earlier
            // run does not stop the join.
            const DWORD set = WlanSetProfile(wlan.handle, &wlan.adapter, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason);
            if (set != ERROR_SUCCESS) {
                qCDebug(lcWifi) << "the temporary profile was refused:" << set << reason;
                co_return failureOf(set, WifiFailure::JoinFailed);
            }
            const DWORD connecting = connectWith(wlan, temporary);
            if (connecting != ERROR_SUCCESS) {
                qCDebug(lcWifi) << "connecting failed:" << connecting;
                // Deleted here because m_temporary is not set yet, so restore() would not know of
                // this profile.
                const std::wstring name = temporary.toStdWString();
                WlanDeleteProfile(wlan.handle, &wlan.adapter, name.c_str(), nullptr);
                co_return failureOf(connecting, WifiFailure::JoinFailed);
            }
        }
        // Stored before the wait, so that restore() can undo the join while it is still under way
        // or after it has failed.
        m_temporary = temporary;
        m_previous = before.profile;
        const WifiFailure up = co_await connectedTo(ssid);
        // The outcome of restore() is dropped: the caller is told why the join failed.
        if (up != WifiFailure::None)
            co_await restore();
        co_return up;
    }

    QCoro::Task<WifiFailure> restore() override
    {
        if (m_temporary.isEmpty())
            co_return WifiFailure::None;
        // Both names are taken out before the first wait, so another call made while this one is
        // waiting finds nothing left to undo and returns None.
        const QString temporary = std::exchange(m_temporary, QString());
        const QString previous = std::exchange(m_previous, QString());
        QString previousSsid;
        {
            const Wlan wlan;
            if (!wlan.ok())
                co_return wlan.failure;
            const std::wstring name = temporary.toStdWString();
            const DWORD deleted = WlanDeleteProfile(wlan.handle, &wlan.adapter, name.c_str(), nullptr);
            // A profile that is already gone counts as deleted. Other errors are only logged, so
            // that the previous network is still reconnected.
            if (deleted != ERROR_SUCCESS && deleted != ERROR_NOT_FOUND)
                qCDebug(lcWifi) << "deleting the temporary profile failed:" << deleted;
            // Nothing was connected before the join, so there is no network to go back to.
            if (previous.isEmpty())
                co_return WifiFailure::None;
            const DWORD connecting = connectWith(wlan, previous);
            if (connecting != ERROR_SUCCESS)
                co_return failureOf(connecting, WifiFailure::JoinFailed);
            // The profile's network, to know when it is back.
            WlanMemory<WCHAR> xml;
            DWORD flags = 0;
            const std::wstring previousName = previous.toStdWString();
            // A profile's name need not be its network's name, so the SSID to wait for is read
            // from the profile's XML.
            if (WlanGetProfile(wlan.handle, &wlan.adapter, previousName.c_str(), nullptr, &xml.p, &flags,
                               nullptr) == ERROR_SUCCESS)
                previousSsid = wlanProfileSsid(QString::fromWCharArray(xml.p));
        }
        // Without a name to look for, the accepted request counts as success and nothing is waited
        // for.
        if (previousSsid.isEmpty())
            co_return WifiFailure::None;
        co_return co_await connectedTo(previousSsid);
    }

private:
    QString m_temporary; // the profile join() added
    QString m_previous;  // the profile connected before it, "" when none was
};

} // namespace

// The Windows definition of the factory that other platforms fill with UnavailableWifi; a program
// can link only one of them.
std::unique_ptr<WifiPort> createDesktopWifi()
{
    return std::make_unique<WindowsWifi>();
}
