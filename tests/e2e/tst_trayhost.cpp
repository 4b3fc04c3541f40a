// The tray's icon only where the desktop has a tray: on a session bus of the test's own (and an X server),
// the program itself is started as a user starts it, first on a desktop without a tray host, which then
// comes (a StatusNotifierWatcher that appears, or one whose host registers later); what it prints is read
// from its standard error. In the test's own process, closing the window follows the tray as it goes and
// comes back.
#include "support/PrivateDesktop.h"
#include "support/QuickFrame.h"
#include "support/SimClient.h"

#include "app/TrayPlacement.h"
#include "core/Settings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using lumivoke::sim::SimServer;

namespace {

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherTemplate =
    QStringLiteral(LUMIVOKE_SOURCE_DIR "/tests/support/status_notifier_watcher.py");
const QString kOpen = QStringLiteral("باز کردن پنجره");
const QString kQuit = QStringLiteral("خروج از برنامه");

bool s_desktop = false;

// The program, started with a configuration folder of its own that points it at the sim, on the test's
// bus and display. Every line it prints to standard error carries its logging category.
class AppProcess
{
public:
    ~AppProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

    bool start(const SimServer &sim)
    {
        if (!m_config.isValid() || !m_runtime.isValid())
            return false;
        const Settings s = settingsFor(sim);
        const QString folder = m_config.filePath(QStringLiteral("Lumivoke/Lumivoke"));
        QDir().mkpath(folder);
        QFile ini(folder + QStringLiteral("/settings.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write(QStringLiteral("[cloud]\nhost=%1\ncaCertificates=%2\n")
                      .arg(s.cloudHost, s.caCertificates)
                      .toUtf8());
        ini.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path()); // as a desktop session has it
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        // What the program learns of the desktop's tray.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumivoke.tray.host.info=true"));
        env.remove(QStringLiteral("QT_QUICK_CONTROLS_STYLE"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(LUMIVOKE_APP_PATH));
        m_process.start();
        return m_process.waitForStarted();
    }

    // Standard error so far.
    QString errors()
    {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }

    // The lines of standard error that are not the program's own logging.
    QStringList foreignLines()
    {
        QStringList out;
        for (const QString &line : errors().split(u'\n')) {
            if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("lumivoke.")))
                out << line;
        }
        return out;
    }

    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QProcess m_process;
    QByteArray m_errors;
};

// The watcher's own interface for the test: its properties set and its signals sent as a watcher does.
bool hostLeaves()
{
    QDBusMessage update = QDBusMessage::createMethodCall(
        kWatcherName, QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Mock"),
        QStringLiteral("UpdateProperties"));
    update << kWatcherName
           << QVariantMap{{QStringLiteral("IsStatusNotifierHostRegistered"), QVariant::fromValue(false)}};
    QDBusMessage emitted = QDBusMessage::createMethodCall(
        kWatcherName, QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Mock"),
        QStringLiteral("EmitSignal"));
    emitted << kWatcherName << QStringLiteral("StatusNotifierHostUnregistered") << QString()
            << QVariantList();
    return QDBusConnection::sessionBus().call(update).type() == QDBusMessage::ReplyMessage &&
           QDBusConnection::sessionBus().call(emitted).type() == QDBusMessage::ReplyMessage;
}

// A panel registers its host with the watcher.
bool hostRegisters()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kWatcherName, QStringLiteral("/StatusNotifierWatcher"), kWatcherName,
                                       QStringLiteral("RegisterStatusNotifierHost"));
    message << QStringLiteral("org.kde.StatusNotifierHost-test");
    return QDBusConnection::sessionBus().call(message).type() == QDBusMessage::ReplyMessage;
}

QStringList labels(const QList<MenuNode> &nodes)
{
    QStringList out;
    for (const MenuNode &n : nodes)
        out << n.label();
    return out;
}

// The menu of the item that registered with the watcher, as a panel reads it.
std::optional<MenuNode> trayMenu(TrayPeer &peer)
{
    std::optional<MenuNode> menu;
    (void)QTest::qWaitFor(
        [&] {
            menu = peer.items().isEmpty() || !peer.attach() ? std::nullopt : peer.layout();
            return menu && !menu->shown().isEmpty();
        },
        20000);
    return menu;
}

} // namespace

class TrayHostTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { s_desktop = startPrivateDesktop(); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void plainStart_data();
    void plainStart();
    void closingFollowsTheTray();

private:
    std::unique_ptr<SimServer> m_sim;
};

void TrayHostTest::initTestCase()
{
    QVERIFY2(s_desktop, "dbus-daemon and Xvfb must start");
    setUpQuickControls();
}

void TrayHostTest::init()
{
    QString error;
    m_sim = startSeededSim(&error);
    QVERIFY2(m_sim, qPrintable(error));
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherName).value());
}

void TrayHostTest::cleanup()
{
    m_sim.reset();
}

void TrayHostTest::plainStart_data()
{
    QTest::addColumn<bool>("watcherFirst");
    QTest::addColumn<QString>("noTray"); // what the program learns while there is no tray
    QTest::newRow("no watcher, then a watcher with a host")
        << false << QStringLiteral("lumivoke.tray.host: no tray: org.freedesktop.DBus.Error.NameHasNoOwner");
    QTest::newRow("a watcher without a host, then its host registers")
        << true << QStringLiteral("lumivoke.tray.host: no tray host is registered");
}

void TrayHostTest::plainStart()
{
    QFETCH(bool, watcherFirst);
    QFETCH(QString, noTray);
    BusMock watcher;
    if (watcherFirst)
        QVERIFY(watcher.start(kWatcherTemplate, kWatcherName, QStringLiteral(R"({"host": false})")));

    // Shown, it has asked the desktop for its tray and made none.
    AppProcess app;
    QVERIFY(app.start(*m_sim));
    QTRY_VERIFY2_WITH_TIMEOUT(app.errors().contains(noTray), qPrintable(app.errors()), 20000);
    TrayPeer peer;
    if (watcherFirst)
        QCOMPARE(peer.items(), QStringList());

    // The tray comes: the icon follows, with the signed-out menu.
    if (watcherFirst)
        QVERIFY(hostRegisters());
    else
        QVERIFY(watcher.start(kWatcherTemplate, kWatcherName));
    const std::optional<MenuNode> menu = trayMenu(peer);
    QVERIFY2(menu, qPrintable(app.errors()));
    QCOMPARE(labels(menu->shown()), (QStringList{kOpen, kQuit}));
    QVERIFY(app.running());

    // Nothing on standard error but the program's own lines (Qt's "No native SystemTrayIcon
    // implementation available" among them before).
    QCOMPARE(app.foreignLines(), QStringList());
}

void TrayHostTest::closingFollowsTheTray()
{
    Settings settings = settingsFor(*m_sim);
    settings.closeToTray = true;
    QuickFrame f(settings);
    f.load();
    QVERIFY(f.window);
    QVERIFY(f.app.start());
    auto watcher = std::make_unique<BusMock>();
    QVERIFY(watcher->start(kWatcherTemplate, kWatcherName, QStringLiteral(R"({"host": false})")));
    TrayPlacement placement(f.engine, *f.state().tray());
    // No tray yet: closing asks, and no icon is made.
    f.settle();
    QVERIFY(!f.window->close());
    QTRY_VERIFY(f.dialogOpened());
    QCOMPARE(f.presenter.kind(), QStringLiteral("exit"));
    QVERIFY(!placement.icon());
    f.presenter.finish(QStringLiteral("no"));
    QTRY_VERIFY(!f.presenter.isOpen());

    // The panel's host registers: the icon is made and closing hides the window into it.
    QVERIFY(hostRegisters());
    QTRY_VERIFY(f.state().tray()->available());
    QVERIFY(placement.icon());
    QVERIFY(!f.window->close());
    QTRY_VERIFY(!f.window->isVisible());
    QVERIFY(!f.presenter.isOpen());
    f.window->show();

    // The host leaves: closing asks again rather than hiding the window where nobody can get it back.
    QVERIFY(hostLeaves());
    QTRY_VERIFY(!f.state().tray()->available());
    QVERIFY(!f.window->close());
    QTRY_VERIFY(f.dialogOpened());
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.app.appExit.exits, 0);
    f.presenter.finish(QStringLiteral("no"));
    QTRY_VERIFY(!f.presenter.isOpen());

    // It comes back: the same icon is in it again.
    QObject *icon = placement.icon();
    QVERIFY(hostRegisters());
    QTRY_VERIFY(f.state().tray()->available());
    QCOMPARE(placement.icon(), icon);

    // The desktop's watcher ends, and another starts with its host: the icon registers with it and is
    // there again, with its menu.
    watcher.reset();
    QTRY_VERIFY(!f.state().tray()->available());
    watcher = std::make_unique<BusMock>();
    QVERIFY(watcher->start(kWatcherTemplate, kWatcherName));
    QTRY_VERIFY(f.state().tray()->available());
    QCOMPARE(placement.icon(), icon);
    TrayPeer peer;
    const std::optional<MenuNode> menu = trayMenu(peer);
    QVERIFY(menu);
    QCOMPARE(labels(menu->shown()), (QStringList{kOpen, kQuit}));
    QVERIFY(!f.window->close());
    QTRY_VERIFY(!f.window->isVisible());
    QVERIFY(!f.presenter.isOpen());
}

QTEST_MAIN(TrayHostTest)
#include "tst_trayhost.moc"
