// The Wi-Fi port on Linux, over NetworkManager's D-Bus API.
#include "app/NetworkManagerWifi.h"

#include "app/PlatformPorts.h"

#include <QCoroDBus>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A profile as NetworkManager takes and gives it: setting name -> property -> value (a{sa{sv}}).
using ProfileSettings = QMap<QString, QVariantMap>;

// The service name and the manager's interface are the same string but serve different ends: one
// addresses the peer on the bus, the other picks an interface on its object. The properties of the
// objects are read through the standard D-Bus interface in `kProperties`.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kProfile = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// D-Bus has no empty object path, so "/" stands for "no object". `activeOn()` takes it as nothing
// active, and `goBack()` sends it to leave the choice of access point to NetworkManager.
const QString kNoPath = QStringLiteral("/");

constexpr uint kDeviceTypeWifi = 2;      // NM_DEVICE_TYPE_WIFI
constexpr uint kActivated = 2;           // NM_ACTIVE_CONNECTION_STATE_ACTIVATED
constexpr uint kApPrivacy = 0x1;         // NM_802_11_AP_FLAGS_PRIVACY
constexpr int kCallTimeoutMs = 25'000;   // one call; joining is bounded by the limits on top

// What a failed call means for the caller; `otherwise` for a failure of the request itself.
WifiFailure failureOf(const QDBusMessage &reply, WifiFailure otherwise)
{
    // Sorts by the error's name alone, from the most general cause to the most particular: no
    // service to talk to, no right to ask, no answer in time. A name that fits none of these is a
    // refusal of the request, which only the caller can interpret.
    const QString name = reply.errorName();
    static const QStringList absent{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoNetwork"),
    };
    // A prefix match, because a service that cannot be started on demand is reported under a whole
    // family of Spawn errors.
    if (absent.contains(name) || name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn")))
        return WifiFailure::NotAvailable;
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name == QLatin1String("org.freedesktop.DBus.Error.AuthFailed") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") ||
        name.endsWith(QLatin1String(".PermissionDenied")))
        return WifiFailure::NoPermission;
    // A missing answer depends on what was asked. Deleting a profile in `goBack()` passes
    // JoinFailed and gets TimedOut; listing the devices passes NotAvailable and gets that back.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return otherwise == WifiFailure::JoinFailed ? WifiFailure::TimedOut : WifiFailure::NotAvailable;
    return otherwise;
}

// Tests for a proper reply rather than for an error message, so an invalid message counts as
// failed too.
bool failed(const QDBusMessage &reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

// The error's name and text for the debug log. NetworkManager's texts name settings, never their secrets.
QString errorText(const QDBusMessage &reply)
{
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

// Every D-Bus request here except the batch in `accessPoints()` goes through this. The parameters
// are taken by value so that the coroutine holds its own copies while it is suspended. A failure
// comes back as the reply message, so the result must go through `failed()` before its arguments
// are used.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QString path, QString interface, QString method,
                               QVariantList arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    const QDBusPendingCall pending = bus.asyncCall(message, kCallTimeoutMs);
    co_return co_await pending;
}

// A property's value, or the failed reply.
struct Property
{
    QDBusMessage reply;
    QVariant value;
    bool ok() const { return !failed(reply); }
};

// Asks for a single property. On failure `value` stays invalid and `reply` keeps the error, which
// the caller can hand to `failureOf()`.
QCoro::Task<Property> readProperty(QDBusConnection bus, QString path, QString interface, QString name)
{
    QVariantList arguments;
    arguments << interface << name;
    Property result;
    const QString get = QStringLiteral("Get");
    result.reply = co_await call(bus, path, kProperties, get, arguments);
    // Get answers with a variant inside the argument. Without this unwrapping, `toUInt()` or
    // `toString()` on the result would see the wrapper instead of the value.
    if (result.ok())
        result.value = result.reply.arguments().value(0).value<QDBusVariant>().variant();
    co_return result;
}

// Gives an empty string when the value holds no object path, so callers test for empty as well as
// for "/".
QString pathOf(const QVariant &value)
{
    return value.value<QDBusObjectPath>().path();
}

// The list may arrive already converted or still as a raw D-Bus argument, so both forms are
// handled. A value of another kind gives an empty list.
QStringList pathsOf(const QVariant &value)
{
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>())
        paths = qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    else
        paths = value.value<QList<QDBusObjectPath>>();
    QStringList out;
    for (const QDBusObjectPath &p : paths)
        out << p.path();
    return out;
}

// The same choice between a raw argument and a converted value as in `pathsOf()`, for the property
// and settings maps. When the value is neither, the result is an empty `T`.
template<typename T>
T demarshalled(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

// `path` counts only while `failure` is None, so callers check `failure` first.
struct Device
{
    WifiFailure failure = WifiFailure::None;
    QString path;
};

Device deviceFailure(WifiFailure failure)
{
    Device d;
    d.failure = failure;
    return d;
}

// The first Wi-Fi device NetworkManager has.
QCoro::Task<Device> wifiDevice(QDBusConnection bus)
{
    // Checked before the first call, so that a missing system bus is reported as NotAvailable at
    // once.
    if (!bus.isConnected())
        co_return deviceFailure(WifiFailure::NotAvailable);
    const QString getDevices = QStringLiteral("GetDevices");
    const QVariantList none;
    const QDBusMessage devices = co_await call(bus, kManagerPath, kManager, getDevices, none);
    if (failed(devices)) {
        qCDebug(lcWifi).noquote() << "listing the network devices failed:" << errorText(devices);
        co_return deviceFailure(failureOf(devices, WifiFailure::NotAvailable));
    }
    const QString deviceType = QStringLiteral("DeviceType");
    for (const QString &path : pathsOf(devices.arguments().value(0))) {
        const Property type = co_await readProperty(bus, path, kDevice, deviceType);
        // A device whose type cannot be read is passed over instead of ending the search. With two
        // Wi-Fi adapters, the one NetworkManager lists first is used.
        if (type.ok() && type.value.toUInt() == kDeviceTypeWifi) {
            Device d;
            d.path = path;
            co_return d;
        }
    }
    // Reached only after the list itself was read: NetworkManager answers but has no Wi-Fi device,
    // which differs from NotAvailable.
    co_return deviceFailure(WifiFailure::NoAdapter);
}

// The path is kept beside the network data because `join()` must name the access point to
// NetworkManager, while `scan()` passes on only the network.
struct AccessPoint
{
    QString path;
    WifiNetwork network;
};

// `found` is ordered strongest first. `scan()` and `join()` both take the first entry with a given
// name and rely on this to get the strongest one.
struct AccessPoints
{
    WifiFailure failure = WifiFailure::None;
    std::vector<AccessPoint> found;
};

// Every access point the device knows of, with its name, strength and security.
QCoro::Task<AccessPoints> accessPoints(QDBusConnection bus, QString device)
{
    AccessPoints result;
    const QVariantList none;
    const QString getAll = QStringLiteral("GetAllAccessPoints");
    QDBusMessage listed = co_await call(bus, device, kWireless, getAll, none);
    // Only an unknown method leads to the older call; any other error falls through to the check
    // below, which also covers a failure of the second call.
    if (failed(listed) && listed.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        const QString getVisible = QStringLiteral("GetAccessPoints"); // before NetworkManager 1.0
        listed = co_await call(bus, device, kWireless, getVisible, none);
    }
    if (failed(listed)) {
        qCDebug(lcWifi).noquote() << "listing the access points failed:" << errorText(listed);
        result.failure = failureOf(listed, WifiFailure::NotAvailable);
        co_return result;
    }
    // All the questions go out at once; the answers are read in order.
    const QStringList paths = pathsOf(listed.arguments().value(0));
    // `pending[i]` belongs to `paths[i]`. An answer that failed is skipped without shifting the
    // index, so the later ones still get their own path.
    std::vector<QDBusPendingCall> pending;
    pending.reserve(size_t(paths.size()));
    for (const QString &path : paths) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
        message.setArguments(QVariantList{kAccessPoint});
        pending.push_back(bus.asyncCall(message, kCallTimeoutMs));
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        const QDBusPendingCall &answer = pending[i];
        const QDBusMessage reply = co_await answer;
        if (failed(reply))
            continue; // gone since it was listed
        const auto props = demarshalled<QVariantMap>(reply.arguments().value(0));
        AccessPoint ap;
        ap.path = paths.at(qsizetype(i));
        // The name travels as raw bytes and is read as UTF-8, the counterpart of `toUtf8()` in
        // `join()`.
        ap.network.ssid = QString::fromUtf8(props.value(QStringLiteral("Ssid")).toByteArray());
        ap.network.strength = int(props.value(QStringLiteral("Strength")).toUInt());
        // `Flags` is a bit field of which only the privacy bit matters, while a nonzero value in
        // either of the other two is enough. `Flags` 0x1 with both others 0 is secured; `Flags`
        // 0x2 with both others 0 is open. `join()` sends the password only for a secured network.
        ap.network.secured = (props.value(QStringLiteral("Flags")).toUInt() & kApPrivacy) ||
                             props.value(QStringLiteral("WpaFlags")).toUInt() != 0 ||
                             props.value(QStringLiteral("RsnFlags")).toUInt() != 0;
        if (!ap.network.ssid.isEmpty()) // a hidden network has no name to show or join
            result.found.push_back(ap);
    }
    // The strongest first; of equally strong ones, by name.
    std::stable_sort(result.found.begin(), result.found.end(), [](const AccessPoint &a, const AccessPoint &b) {
        // For example "b" at 70, "a" at 70 and "c" at 40 come out as "a", "b", "c".
        if (a.network.strength != b.network.strength)
            return a.network.strength > b.network.strength;
        return a.network.ssid < b.network.ssid;
    });
    co_return result;
}

// What is active on the device: the active connection, its profile and the network's name.
struct Active
{
    WifiFailure failure = WifiFailure::None;
    QString active;  // "" when nothing is
    QString profile; // the settings path of its profile
    QString ssid;
};

// Empty fields with `failure` None mean that nothing is active. Only an unreadable device sets a
// failure; whatever goes missing in the later steps just leaves fields empty.
QCoro::Task<Active> activeOn(QDBusConnection bus, QString device)
{
    Active result;
    const QString activeConnection = QStringLiteral("ActiveConnection");
    const Property active = co_await readProperty(bus, device, kDevice, activeConnection);
    if (!active.ok()) {
        result.failure = failureOf(active.reply, WifiFailure::NotAvailable);
        co_return result;
    }
    const QString path = pathOf(active.value);
    if (path.isEmpty() || path == kNoPath)
        co_return result;
    const QString connection = QStringLiteral("Connection");
    const Property profile = co_await readProperty(bus, path, kActive, connection);
    if (!profile.ok())
        co_return result; // deactivated meanwhile
    // Set only once the profile could be read, so a nonempty `active` comes from a connection that
    // still existed at that moment.
    result.active = path;
    result.profile = pathOf(profile.value);
    const QString getSettings = QStringLiteral("GetSettings");
    const QVariantList none;
    const QDBusMessage settings = co_await call(bus, result.profile, kProfile, getSettings, none);
    // Unreadable settings are not treated as a failure, since the profile path, which is what
    // going back needs, is already known.
    if (!failed(settings)) {
        const auto profileSettings = demarshalled<ProfileSettings>(settings.arguments().value(0));
        result.ssid = QString::fromUtf8(
            profileSettings.value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray());
    }
    // Falls back to the connection's own label, which need not equal the network's name. If that
    // cannot be read either, the name stays empty.
    if (result.ssid.isEmpty()) {
        const QString id = QStringLiteral("Id");
        const Property name = co_await readProperty(bus, path, kActive, id);
        result.ssid = name.value.toString();
    }
    co_return result;
}

// Waits until the active connection is up; it failed when it goes down or disappears first.
QCoro::Task<WifiFailure> activated(QDBusConnection bus, QString active, NetworkManagerLimits limits)
{
    // The deadline is tested only after the state was read, so the state is read at least once and
    // a connection that came up during the last sleep still counts as joined. A call that is slow
    // to answer can carry the wait past the limit.
    const QDeadlineTimer deadline(limits.join);
    const QString stateName = QStringLiteral("State");
    for (;;) {
        const Property state = co_await readProperty(bus, active, kActive, stateName);
        // The active connection's object disappears when an activation is given up, so a state
        // that cannot be read ends the wait as a failure.
        if (!state.ok())
            co_return WifiFailure::JoinFailed;
        const uint value = state.value.toUInt();
        if (value == kActivated)
            co_return WifiFailure::None;
        // States 0 (unknown) and 1 (activating) stay in the loop; 3 and 4 are on the way down and
        // do not come back up.
        if (value > kActivated) // deactivating or deactivated
            co_return WifiFailure::JoinFailed;
        if (deadline.hasExpired())
            co_return WifiFailure::TimedOut;
        co_await QCoro::sleepFor(limits.poll);
    }
}

// Deletes the temporary profile (when there is one), then activates the profile that was active before
// (when there was one and it is not active already).
QCoro::Task<WifiFailure> goBack(QDBusConnection bus, QString device, QString temporary, QString previous,
                                NetworkManagerLimits limits)
{
    // Keeps the first failure. A failed delete does not stop the return to the earlier network,
    // but it is still what the caller gets, even if that network then comes up.
    WifiFailure result = WifiFailure::None;
    const QVariantList none;
    if (!temporary.isEmpty()) {
        const QString deleteMethod = QStringLiteral("Delete");
        const QDBusMessage deleted = co_await call(bus, temporary, kProfile, deleteMethod, none);
        // An unknown object means that the profile is gone already, which is the state wanted
        // here.
        if (failed(deleted) && deleted.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownObject")) {
            qCDebug(lcWifi).noquote() << "deleting the temporary profile failed:" << errorText(deleted);
            result = failureOf(deleted, WifiFailure::JoinFailed);
        }
    }
    if (previous.isEmpty())
        co_return result;
    // Asked after the delete, because NetworkManager may have returned to the earlier profile by
    // itself. If this query fails, `now.profile` is empty, differs from `previous`, and the
    // activation is tried anyway.
    const Active now = co_await activeOn(bus, device);
    if (now.profile == previous)
        co_return result;
    // In the order ActivateConnection takes them: the profile, the device, and the access point,
    // left open with "/".
    QVariantList arguments;
    arguments << QVariant::fromValue(QDBusObjectPath(previous)) << QVariant::fromValue(QDBusObjectPath(device))
              << QVariant::fromValue(QDBusObjectPath(kNoPath));
    const QString activate = QStringLiteral("ActivateConnection");
    const QDBusMessage reply = co_await call(bus, kManagerPath, kManager, activate, arguments);
    if (failed(reply)) {
        qCDebug(lcWifi).noquote() << "activating the earlier network failed:" << errorText(reply);
        co_return result != WifiFailure::None ? result : failureOf(reply, WifiFailure::JoinFailed);
    }
    // The reply only says that the activation has started and names the new active connection, so
    // its state must still be followed.
    const WifiFailure up = co_await activated(bus, pathOf(reply.arguments().value(0)), limits);
    co_return result != WifiFailure::None ? result : up;
}

// Connecting waits for the bus daemon's answers: done on a worker thread, once.
QString systemBusName()
{
    // Hands back the name instead of the connection; `connection()` looks the opened connection up
    // again by that name.
    return QDBusConnection::systemBus().name();
}

} // namespace

// Leaves `m_bus` unset; the system bus is opened by the first operation that needs it.
NetworkManagerWifi::NetworkManagerWifi(NetworkManagerLimits limits, QObject *parent)
    : QObject(parent), m_limits(limits)
{
    // QtDBus can only send the nested settings map as an argument once its type is registered, and
    // `join()` sends one.
    qDBusRegisterMetaType<ProfileSettings>();
}

// Works on the given connection, so `connection()` returns at once and never opens the system bus
// itself.
NetworkManagerWifi::NetworkManagerWifi(QDBusConnection bus, NetworkManagerLimits limits, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_limits(limits)
{
    qDBusRegisterMetaType<ProfileSettings>();
}

NetworkManagerWifi::~NetworkManagerWifi() = default;

QCoro::Task<QDBusConnection> NetworkManagerWifi::connection()
{
    // A copy: QCoro moves from an lvalue given to co_return.
    if (m_bus)
        co_return QDBusConnection(*m_bus);
    // The port may be destroyed while the worker connects. `name` is a local, so the waiting
    // caller still gets its connection; only the storing is skipped.
    QPointer<NetworkManagerWifi> self(this);
    QFuture<QString> connecting = QtConcurrent::run(&systemBusName);
    const QString name = co_await connecting;
    // Two operations can both find `m_bus` unset and connect at the same time. The first to finish
    // stores it, and the other's name leads to the same shared connection.
    if (self && !m_bus)
        m_bus = QDBusConnection(name);
    co_return QDBusConnection(name);
}

QCoro::Task<WifiScan> NetworkManagerWifi::scan()
{
    // Copied before the first wait: the port's members are not touched after `connection()`
    // returns, so the scan can finish even if the port is gone. It takes no turn and may therefore
    // run beside a join.
    const NetworkManagerLimits limits = m_limits;
    const QDBusConnection bus = co_await connection();
    WifiScan result;
    const Device device = co_await wifiDevice(bus);
    if (device.failure != WifiFailure::None) {
        result.failure = device.failure;
        co_return result;
    }
    // A finished scan moves LastScan (NetworkManager 1.12 on); without it, the list is taken as it is.
    const QString lastScan = QStringLiteral("LastScan");
    // Read before the scan is requested. Read afterwards, it could already hold the new time, and
    // the loop below would wait for a change that had happened.
    const Property before = co_await readProperty(bus, device.path, kWireless, lastScan);
    // RequestScan takes a map of options, which must be sent even when it is empty.
    QVariantList options;
    options << QVariant::fromValue(QVariantMap());
    const QString requestScan = QStringLiteral("RequestScan");
    const QDBusMessage requested = co_await call(bus, device.path, kWireless, requestScan, options);
    if (failed(requested)) {
        // Refused while a scan runs or too soon after the last one: the list is fresh enough then.
        qCDebug(lcWifi).noquote() << "the scan was not started:" << errorText(requested);
    } else if (before.ok()) {
        const QDeadlineTimer deadline(limits.scan);
        // Running out of time is no failure: the access points known by then are listed. The loop
        // also stops when the property can no longer be read.
        while (!deadline.hasExpired()) {
            co_await QCoro::sleepFor(limits.poll);
            const Property now = co_await readProperty(bus, device.path, kWireless, lastScan);
            if (!now.ok() || now.value != before.value)
                break;
        }
    }
    const AccessPoints found = co_await accessPoints(bus, device.path);
    // When the listing failed, `found` is empty, so the result carries the failure and no
    // networks.
    result.failure = found.failure;
    // One entry per network: its strongest access point (they come strongest first).
    for (const AccessPoint &ap : found.found) {
        // With "home" at 80 and again at 55, the first is added and the second finds it there and
        // is dropped.
        const auto same = std::find_if(result.networks.cbegin(), result.networks.cend(),
                                       [&ap](const WifiNetwork &n) { return n.ssid == ap.network.ssid; });
        if (same == result.networks.cend())
            result.networks << ap.network;
    }
    co_return result;
}

// An empty name with `failure` None means that the device is not connected.
QCoro::Task<WifiCurrent> NetworkManagerWifi::current()
{
    const QDBusConnection bus = co_await connection();
    WifiCurrent result;
    const Device device = co_await wifiDevice(bus);
    if (device.failure != WifiFailure::None) {
        result.failure = device.failure;
        co_return result;
    }
    const Active active = co_await activeOn(bus, device.path);
    result.failure = active.failure;
    result.ssid = active.ssid;
    co_return result;
}

// Holds the port's turn for as long as it lives.
class NetworkManagerWifi::Turn
{
public:
    // Takes the turn without checking that it is free. It must be created right after
    // `waitForTurn()`, with no wait in between, or two operations could hold the turn together.
    explicit Turn(NetworkManagerWifi *port) : m_port(port) { port->m_busy = true; }
    // The flag is cleared before the signal, since a waiter that wakes up tests it again. The
    // guarded pointer covers a port destroyed while an operation still holds its turn.
    ~Turn()
    {
        if (!m_port)
            return;
        m_port->m_busy = false;
        Q_EMIT m_port->turnEnded();
    }
    // A copy would end the turn at its own destruction, while the original still relies on it.
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

private:
    QPointer<NetworkManagerWifi> m_port;
};

QCoro::Task<> NetworkManagerWifi::waitForTurn()
{
    // A loop rather than a single wait, because one `turnEnded` can wake several waiters. The
    // first to go on sets `m_busy`, and the others find it set and wait again. Callers must check
    // afterwards that the port still exists.
    QPointer<NetworkManagerWifi> self(this);
    while (self && m_busy)
        co_await qCoro(this, &NetworkManagerWifi::turnEnded);
}

QCoro::Task<WifiFailure> NetworkManagerWifi::join(QString ssid, QString password)
{
    // On success the network stays joined through a temporary profile, and the fields remember how
    // to return until `restore()` or the next join. On a failure after the activation was
    // requested, the way back is taken here, before returning.
    QPointer<NetworkManagerWifi> self(this);
    const NetworkManagerLimits limits = m_limits;
    co_await waitForTurn();
    if (!self)
        co_return WifiFailure::NotAvailable;
    // Held until the coroutine returns on whichever path, including the way back, so a `restore()`
    // called meanwhile waits for the outcome.
    const Turn turn(this);
    // A join that was never undone is undone first, so that the network to go back to stays the first one.
    if (!m_temporary.isEmpty())
        co_await undo();
    const QDBusConnection bus = co_await connection();
    const Device device = co_await wifiDevice(bus);
    if (device.failure != WifiFailure::None)
        co_return device.failure;
    const Active before = co_await activeOn(bus, device.path);
    if (before.failure != WifiFailure::None)
        co_return before.failure;
    if (!before.active.isEmpty() && before.ssid == ssid)
        co_return WifiFailure::None; // joined already (by hand): nothing to undo afterwards
    const AccessPoints found = co_await accessPoints(bus, device.path);
    if (found.failure != WifiFailure::None)
        co_return found.failure;
    // The first match is the strongest access point of that name.
    const auto ap = std::find_if(found.found.cbegin(), found.found.cend(),
                                 [&ssid](const AccessPoint &a) { return a.network.ssid == ssid; });
    if (ap == found.found.cend())
        co_return WifiFailure::NotInRange;

    // `autoconnect` is off so that NetworkManager does not pick this network by itself; it is
    // joined only by the explicit activation below.
    ProfileSettings profile;
    profile[QStringLiteral("connection")] = QVariantMap{
        {QStringLiteral("id"), ssid},
        {QStringLiteral("type"), QStringLiteral("802-11-wireless")},
        {QStringLiteral("autoconnect"), false},
    };
    // NetworkManager expects the name as a byte array, not as text, hence `toUtf8()`.
    QVariantMap wireless{{QStringLiteral("ssid"), ssid.toUtf8()}, {QStringLiteral("mode"), QStringLiteral("infrastructure")}};
    // An open network must have no security section, so the password is ignored for it. A secured
    // one is joined with a WPA pre-shared key.
    if (ap->network.secured) {
        wireless[QStringLiteral("security")] = QStringLiteral("802-11-wireless-security");
        profile[QStringLiteral("802-11-wireless-security")] = QVariantMap{
            {QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
            {QStringLiteral("psk"), password},
        };
    }
    profile[QStringLiteral("802-11-wireless")] = wireless;
    QVariantList arguments;
    arguments << QVariant::fromValue(profile) << QVariant::fromValue(QDBusObjectPath(device.path))
              << QVariant::fromValue(QDBusObjectPath(ap->path));
    QDBusMessage added;
    // `m_joinOptions` remembers whether this NetworkManager knows the newer call, so an older one
    // is asked just once. After an unknown method the same join goes on with the older call below;
    // any other error is a real refusal and is not retried.
    bool withOptions = self && m_joinOptions;
    if (withOptions) {
        // In memory only, and gone with this program's bus connection: nothing of the board's network
        // outlives the program, however it ends.
        const QVariantMap options{{QStringLiteral("persist"), QStringLiteral("volatile")},
                                  {QStringLiteral("bind-activation"), QStringLiteral("dbus-client")}};
        // The options go into a copy, because the older call takes exactly the three arguments in
        // `arguments`.
        QVariantList optioned = arguments;
        optioned << QVariant::fromValue(options);
        const QString addAndActivate2 = QStringLiteral("AddAndActivateConnection2");
        added = co_await call(bus, kManagerPath, kManager, addAndActivate2, optioned);
        if (failed(added) && added.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            qCDebug(lcWifi) << "NetworkManager before 1.16: the profile is stored until it is deleted";
            withOptions = false;
            if (self)
                m_joinOptions = false;
        }
    }
    if (!withOptions) {
        const QString addAndActivate = QStringLiteral("AddAndActivateConnection");
        added = co_await call(bus, kManagerPath, kManager, addAndActivate, arguments);
    }
    // No profile was created, so there is none to delete; the earlier network is activated again
    // only if the attempt displaced it. The caller gets the reason of the failed join, not the
    // result of going back.
    if (failed(added)) {
        qCDebug(lcWifi).noquote() << "joining" << ssid << "failed:" << errorText(added);
        const WifiFailure failure = failureOf(added, WifiFailure::JoinFailed);
        co_await goBack(bus, device.path, QString(), before.profile, limits);
        co_return failure;
    }
    // Both calls answer with the new profile's path first and the active connection's path second.
    const QString temporary = pathOf(added.arguments().value(0));
    const QString active = pathOf(added.arguments().value(1));
    // Remembered at once: whatever happens while it comes up, restore() undoes it.
    if (self) {
        m_device = device.path;
        m_temporary = temporary;
        // Empty when nothing was active before; undoing then only deletes the temporary profile.
        m_previous = before.profile;
    }
    const WifiFailure up = co_await activated(bus, active, limits);
    if (up == WifiFailure::None)
        co_return up;
    qCDebug(lcWifi) << "joining" << ssid << "did not come up:" << int(up);
    // The record is dropped before going back, so that a later `restore()` does not undo the same
    // join again. The comparison makes sure that it is this join's record.
    if (self && m_temporary == temporary) {
        m_device.clear();
        m_temporary.clear();
        m_previous.clear();
    }
    co_await goBack(bus, device.path, temporary, before.profile, limits);
    co_return up;
}

// Waits for a running join to settle, then undoes what it left. With nothing to undo, or the port
// gone meanwhile, the answer is None.
QCoro::Task<WifiFailure> NetworkManagerWifi::restore()
{
    QPointer<NetworkManagerWifi> self(this);
    co_await waitForTurn();
    if (!self)
        co_return WifiFailure::None;
    const Turn turn(this);
    co_return co_await undo();
}

// The caller must already hold the turn. Waiting for it here would block forever, as `join()` and
// `restore()` have set `m_busy` themselves by then.
QCoro::Task<WifiFailure> NetworkManagerWifi::undo()
{
    if (m_temporary.isEmpty())
        co_return WifiFailure::None;
    // The record is moved out before the first wait, and the limits are copied with it, so the
    // rest runs on locals alone and a further call finds nothing left to undo.
    const QString device = std::exchange(m_device, QString());
    const QString temporary = std::exchange(m_temporary, QString());
    const QString previous = std::exchange(m_previous, QString());
    const NetworkManagerLimits limits = m_limits;
    const QDBusConnection bus = co_await connection();
    co_return co_await goBack(bus, device, temporary, previous, limits);
}

// The caller owns the port. Creating it does not touch the bus yet, so a system without
// NetworkManager shows only in the result of the first operation.
std::unique_ptr<WifiPort> createDesktopWifi()
{
    return std::make_unique<NetworkManagerWifi>();
}
