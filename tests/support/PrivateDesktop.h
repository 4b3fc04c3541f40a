#pragma once

// A desktop of the test's own, for the tray's tests on Linux: a session bus (dbus-daemon) and an X server
// (Xvfb), started in the test's initMain before the application object exists (the tests otherwise run
// with DBUS_SESSION_BUS_ADDRESS=disabled: and offscreen, where no tray exists), and the peers on that bus:
// the desktop's tray (a StatusNotifierWatcher) and a notification daemon, both from python3-dbusmock. The
// tray's menu is read and clicked over D-Bus as a desktop's panel does it (com.canonical.dbusmenu).

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>
#include <QVariantMap>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// A process started before Qt runs (no event loop, no QProcess): its first line of standard output, and
// it is ended when the test ends.
class EarlyProcess
{
public:
    EarlyProcess() = default;
    EarlyProcess(const EarlyProcess &) = delete;
    EarlyProcess &operator=(const EarlyProcess &) = delete;
    ~EarlyProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts argv[0] (a full path) and reads its first line; false when it did not print one in time.
    bool start(const std::vector<std::string> &argv, int timeoutMs = 10000)
    {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, STDERR_FILENO);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, timeoutMs) > 0) {
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, size_t(n));
        }
        ::close(out[0]);
        const auto end = line.find('\n');
        if (end == std::string::npos)
            return false;
        firstLine = QString::fromStdString(line.substr(0, end)).trimmed();
        return !firstLine.isEmpty();
    }

    QString firstLine;

private:
    pid_t m_pid = -1;
};

// For initMain: a session bus and an X display of this test process, in its environment. The tray's icon
// and menu go over that bus (the platform theme of X11 desktops puts them there when a tray is on it).
inline bool startPrivateDesktop()
{
    static EarlyProcess bus;
    static EarlyProcess display;
    if (!bus.start({"/usr/bin/dbus-daemon", "--session", "--print-address", "--nofork"}))
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.firstLine.toUtf8());
    // Xvfb picks a free display and writes its number.
    if (!display.start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}))
        return false;
    qputenv("DISPLAY", (QStringLiteral(":") + display.firstLine).toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// A python3-dbusmock peer on the test's session bus, from a template (a name or a file), ended with the
// object.
class BusMock
{
public:
    ~BusMock()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(3000);
        }
    }

    // Starts the template (with its parameters, a JSON object, when given) and waits until `busName` is on
    // the bus.
    bool start(const QString &templ, const QString &busName, const QString &parameters = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), templ};
        if (!parameters.isEmpty())
            args << QStringLiteral("--parameters") << parameters;
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor(
            [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value(); }, 10000);
    }

private:
    QProcess m_process;
};

// One entry of a dbusmenu layout.
struct MenuNode
{
    int id = 0;
    QVariantMap props;
    QList<MenuNode> children;

    QString label() const { return props.value(QStringLiteral("label")).toString(); }
    // The label as a panel draws it (com.canonical.dbusmenu): "__" is a "_", and every other "_" is not
    // drawn (the first one marks the access key).
    QString drawnLabel() const
    {
        const QString wire = label();
        QString out;
        for (qsizetype i = 0; i < wire.size(); ++i) {
            if (wire.at(i) != u'_')
                out += wire.at(i);
            else if (i + 1 < wire.size() && wire.at(i + 1) == u'_')
                out += wire.at(++i);
        }
        return out;
    }
    // The drawn label without its marks of direction and isolates, which draw nothing.
    QString text() const
    {
        QString out = drawnLabel();
        for (const char16_t mark : {u'\u200E', u'\u200F', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
            out.remove(QChar(mark));
        return out;
    }
    bool enabled() const { return props.value(QStringLiteral("enabled"), true).toBool(); }
    bool visible() const { return props.value(QStringLiteral("visible"), true).toBool(); }
    bool separator() const { return props.value(QStringLiteral("type")).toString() == QLatin1String("separator"); }
    bool checkable() const { return props.value(QStringLiteral("toggle-type")).toString() == QLatin1String("checkmark"); }
    bool checked() const { return props.value(QStringLiteral("toggle-state")).toInt() == 1; }

    // The visible entries, separators left out.
    QList<MenuNode> shown() const
    {
        QList<MenuNode> out;
        for (const MenuNode &c : children) {
            if (c.visible() && !c.separator())
                out << c;
        }
        return out;
    }
    // The visible entry that reads `text`.
    const MenuNode *find(const QString &text) const
    {
        for (const MenuNode &c : children) {
            if (c.visible() && c.text() == text)
                return &c;
        }
        return nullptr;
    }
    // The menu as text, one entry a line, submenus indented.
    QString dump(int depth = 0) const
    {
        QString out;
        for (const MenuNode &c : children) {
            if (!c.visible())
                continue;
            out += QString(depth * 4, u' ');
            if (c.separator()) {
                out += QStringLiteral("----\n");
                continue;
            }
            if (c.checkable())
                out += c.checked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
            out += c.text();
            if (!c.enabled())
                out += QStringLiteral("  (disabled)");
            out += u'\n';
            out += c.dump(depth + 1);
        }
        return out;
    }
};

inline const QDBusArgument &operator>>(const QDBusArgument &arg, MenuNode &node)
{
    arg.beginStructure();
    arg >> node.id >> node.props;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        MenuNode c;
        qvariant_cast<QDBusArgument>(child.variant()) >> c;
        node.children << c;
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

// The tray's icon as the desktop's panel sees it: the item the program registered last with the watcher,
// its menu read and clicked over a connection of the test's own. Calls are asynchronous: the program
// answers them on this thread while the test waits.
class TrayPeer
{
public:
    TrayPeer() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-peer"))) {}

    // The registered items, oldest first ("<bus name>/StatusNotifierItem").
    QStringList items()
    {
        const auto reply = call(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {QStringLiteral("org.kde.StatusNotifierWatcher"),
                                 QStringLiteral("RegisteredStatusNotifierItems")});
        if (!reply)
            return {};
        return qvariant_cast<QDBusVariant>(reply->arguments().value(0)).variant().toStringList();
    }

    // Takes the newest item and its menu's path; false when there is none.
    bool attach()
    {
        const QStringList all = items();
        if (all.isEmpty())
            return false;
        const QString item = all.constLast();
        const qsizetype slash = item.indexOf(u'/');
        service = item.left(slash);
        itemPath = item.mid(slash);
        const auto reply = call(service, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
        if (!reply)
            return false;
        menuPath = qvariant_cast<QDBusObjectPath>(qvariant_cast<QDBusVariant>(reply->arguments().value(0)).variant()).path();
        return !menuPath.isEmpty();
    }

    // The whole menu and its revision (which moves whenever the program changes the menu).
    std::optional<MenuNode> layout(uint *revision = nullptr)
    {
        const auto reply = call(service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"),
                                {0, -1, QStringList()});
        if (!reply || reply->arguments().size() < 2)
            return std::nullopt;
        if (revision)
            *revision = reply->arguments().at(0).toUInt();
        MenuNode root;
        qvariant_cast<QDBusArgument>(reply->arguments().at(1)) >> root;
        return root;
    }

    // A click on the entry, as the panel sends it.
    bool click(int id)
    {
        return call(service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                    {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
            .has_value();
    }

    // A click on the icon itself.
    bool activate()
    {
        return call(service, itemPath, QStringLiteral("org.kde.StatusNotifierItem"),
                    QStringLiteral("Activate"), {0, 0})
            .has_value();
    }

    // Delivers the menu's LayoutUpdated and ItemsPropertiesUpdated signals to the receiver's slots.
    bool listen(QObject *receiver, const char *layoutSlot, const char *propertiesSlot)
    {
        const QString menu = QStringLiteral("com.canonical.dbusmenu");
        return m_bus.connect(service, menuPath, menu, QStringLiteral("LayoutUpdated"), receiver, layoutSlot) &&
               m_bus.connect(service, menuPath, menu, QStringLiteral("ItemsPropertiesUpdated"), receiver, propertiesSlot);
    }

    QString service;
    QString itemPath;
    QString menuPath;

private:
    std::optional<QDBusMessage> call(const QString &service, const QString &path, const QString &interface,
                                     const QString &method, const QVariantList &args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = m_bus.asyncCall(message, 10000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 12000) || pending.isError())
            return std::nullopt;
        return pending.reply();
    }

    QDBusConnection m_bus;
};

// The notification daemon's record: the body of every Notify it got, in order.
inline QStringList notificationBodies()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
    message << QStringLiteral("Notify");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    QStringList bodies;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return bodies;
    const QDBusArgument calls = qvariant_cast<QDBusArgument>(reply.arguments().value(0));
    calls.beginArray();
    while (!calls.atEnd()) {
        calls.beginStructure();
        qulonglong time = 0;
        calls >> time;
        QVariantList args;
        calls.beginArray();
        while (!calls.atEnd()) {
            QDBusVariant v;
            calls >> v;
            args << v.variant();
        }
        calls.endArray();
        calls.endStructure();
        bodies << args.value(4).toString(); // app_name, replaces_id, app_icon, summary, body, ...
    }
    calls.endArray();
    return bodies;
}

inline void clearNotifications()
{
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("ClearCalls")));
}
