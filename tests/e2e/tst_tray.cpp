// The tray as a Linux desktop sees it: the program's icon registers with the desktop's tray (a
// StatusNotifierWatcher on a session bus of the test's own), its menu is read and clicked over
// com.canonical.dbusmenu, and the notifications reach a notification daemon on the same bus. The lists come
// from lumivoke-sim, or from a scripted channel where the test needs the command's exact text.
#include "support/PrivateDesktop.h"
#include "support/QuickFrame.h"
#include "support/ScriptedWsServer.h"
#include "support/SimClient.h"

#include "SimState.h"

#include "app/Autostart.h"
#include "core/Settings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

using lumivoke::sim::SimServer;

namespace {

const QString kAppId = QStringLiteral("com.lumivoke.Lumivoke");
// The seed's account "demo": board 11 online (relays 111 off, 112 on, 113 off), board 12 offline.
const QString kLiving = QStringLiteral("چراغ پذیرایی");
const QString kGarden = QStringLiteral("پمپ آب باغچه");
const QString kGardenOffline = QStringLiteral("پمپ آب باغچه (آفلاین)");
const QString kOpen = QStringLiteral("باز کردن پنجره");
const QString kQuit = QStringLiteral("خروج از برنامه");
const QString kNotificationsEntry = QStringLiteral("اعلان قطع و وصل دستگاه\u200cها");
const QString kCloseToTrayEntry = QStringLiteral("ماندن در سینی سیستم پس از بستن پنجره");
const QString kAutostartEntry = QStringLiteral("اجرا همراه با شروع سیستم");

bool s_desktop = false;

QStringList labels(const QList<MenuNode> &nodes)
{
    QStringList out;
    for (const MenuNode &n : nodes)
        out << n.text();
    return out;
}

// A seed with one account, "many" / "many-test-pw", of `boards` online boards with three relays each.
QByteArray seedOfBoards(int boards)
{
    QJsonArray list;
    for (int b = 1; b <= boards; ++b) {
        const int id = 1000 + b; // apart from the seed's other boards
        QJsonArray relays;
        for (int r = 1; r <= 3; ++r)
            relays.append(QJsonObject{{"id", id * 10 + r},
                                      {"key", QStringLiteral("relay-key-%1").arg(id * 10 + r)},
                                      {"description", QStringLiteral("کلید %1").arg(r)},
                                      {"value", 0}});
        list.append(QJsonObject{{"id", id},
                                {"key", QStringLiteral("board-key-%1").arg(id)},
                                {"chip", QStringLiteral("%1").arg(9000000 + b)},
                                {"mac", QStringLiteral("BB:00:00:00:%1:%2").arg(b / 100, 2, 10, QChar(u'0')).arg(b % 100, 2, 10, QChar(u'0'))},
                                {"name", QStringLiteral("برد %1").arg(b, 3, 10, QChar(u'0'))},
                                {"description", ""},
                                {"online", true},
                                {"disconnectionTimeout", 5},
                                {"timeZone", 12600},
                                {"wifi", "Net"},
                                {"relays", relays}});
    }
    QJsonObject account{{"username", "many"}, {"password", "many-test-pw"}, {"email", "many@test.example"},
                        {"mobile", "09120000009"}, {"boards", list}};
    QFile seed(QStringLiteral(LUMIVOKE_TEST_DATA_DIR "/sim-seed.json"));
    if (!seed.open(QIODevice::ReadOnly))
        return {};
    QJsonObject root = QJsonDocument::fromJson(seed.readAll()).object();
    root[QStringLiteral("accounts")] = QJsonArray{account};
    return QJsonDocument(root).toJson();
}

// The window and the tray's icon as main loads them, for a client of the given settings; the icon has
// registered with the desktop's tray and the peer reads its menu.
// The lines Qt prints while it lives (they still go to the log as before).
class PrintedLines
{
public:
    PrintedLines() : m_previous(qInstallMessageHandler(&PrintedLines::take)) { s_current = this; }
    ~PrintedLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    PrintedLines(const PrintedLines &) = delete;
    PrintedLines &operator=(const PrintedLines &) = delete;

    QStringList lines;

private:
    static void take(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_current) {
            s_current->lines << text;
            s_current->m_previous(type, context, text);
        }
    }

    static inline PrintedLines *s_current = nullptr;
    QtMessageHandler m_previous;
};

class TrayFrame : public QuickFrame
{
public:
    explicit TrayFrame(Settings settings) : QuickFrame(std::move(settings))
    {
        app.ctx.autostart = &autostart;
        const qsizetype before = peer.items().size();
        load();
        engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/TrayIcon.qml")));
        registered = QTest::qWaitFor([&] { return peer.items().size() > before; }, 10000) && peer.attach() &&
                     QTest::qWaitFor([&] { return state().tray()->available(); }, 5000);
    }

    bool signIn(const QString &user, const QString &password)
    {
        if (!app.start())
            return false;
        state().login()->setLoginUsername(user);
        state().login()->setLoginPassword(password);
        QSignalSpy login(state().login(), &LoginState::loginFinished);
        state().login()->doLogin();
        return ::waitFor(login) && state().isLoggedIn();
    }

    // The menu once `ready` holds for it.
    std::optional<MenuNode> menuWhen(const std::function<bool(const MenuNode &)> &ready, uint *revision = nullptr)
    {
        std::optional<MenuNode> menu;
        (void)QTest::qWaitFor(
            [&] {
                menu = peer.layout(revision);
                return menu && ready(*menu);
            },
            10000);
        if (menu && !ready(*menu))
            return std::nullopt;
        return menu;
    }

    DesktopAutostart autostart{kAppId};
    TrayPeer peer;
    bool registered = false;
};

// Counts the menu's change signals as a panel receives them.
class MenuUpdates : public QObject
{
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void layoutUpdated(uint, int) { ++count; }
    void propertiesUpdated(const QDBusMessage &) { ++count; }
};

} // namespace

class TrayTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { s_desktop = startPrivateDesktop(); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menuFollowsTheList();
    void relayCommandAsTheDetailScreen();
    void largeAccount();
    void menuChangesOnlyWithWhatItShows();
    void signedOut();
    void notifications_data();
    void notifications();
    void closeToTray_data();
    void closeToTray();
    void settingsEntries();

private:
    std::unique_ptr<SimServer> m_sim;
    BusMock m_watcher;
    BusMock m_notifications;
    QTemporaryDir m_config; // XDG_CONFIG_HOME: where the autostart entry goes
};

void TrayTest::initTestCase()
{
    QVERIFY2(s_desktop, "dbus-daemon and Xvfb must start");
    QVERIFY(m_watcher.start(QStringLiteral(LUMIVOKE_SOURCE_DIR "/tests/support/status_notifier_watcher.py"),
                            QStringLiteral("org.kde.StatusNotifierWatcher")));
    QVERIFY(m_notifications.start(QStringLiteral("notification_daemon"), QStringLiteral("org.freedesktop.Notifications")));
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    setUpQuickControls();
}

void TrayTest::init()
{
    QString error;
    lumivoke::sim::SimOptions o;
    o.restartDowntime = std::chrono::milliseconds(400);
    m_sim = startSeededSim(&error, o);
    QVERIFY2(m_sim, qPrintable(error));
    clearNotifications();
}

void TrayTest::cleanup()
{
    m_sim.reset();
}

void TrayTest::menuFollowsTheList()
{
    PrintedLines printed;
    TrayFrame f(settingsFor(*m_sim));
    QVERIFY(f.registered);
    QVERIFY(f.signIn(QStringLiteral("demo"), QStringLiteral("demo-test-pw")));

    // A submenu per board in the list's order, the relays named as the detail screen names them and
    // checked as the list says; the offline board's relays are disabled.
    auto menu = f.menuWhen([](const MenuNode &m) { return m.find(kLiving) && m.find(kGardenOffline); });
    QVERIFY(menu);
    QCOMPARE(labels(menu->shown()), (QStringList{kOpen, kLiving, kGardenOffline, kNotificationsEntry,
                                                 kCloseToTrayEntry, kAutostartEntry, kQuit}));
    const MenuNode *living = menu->find(kLiving);
    QCOMPARE(labels(living->shown()), (QStringList{QStringLiteral("لوستر"), QStringLiteral("دیوارکوب"), QStringLiteral("نور مخفی")}));
    QList<bool> checked, enabled;
    for (const MenuNode &r : living->shown())
        checked << (r.checkable() && r.checked()), enabled << r.enabled();
    QCOMPARE(checked, (QList<bool>{false, true, false}));
    QCOMPARE(enabled, (QList<bool>{true, true, true}));
    const MenuNode *garden = menu->find(kGardenOffline);
    QCOMPARE(labels(garden->shown()), (QStringList{QStringLiteral("پمپ"), QStringLiteral("شیر چمن"), QStringLiteral("شیر گلدان")}));
    for (const MenuNode &r : garden->shown())
        QVERIFY2(!r.enabled(), qPrintable(r.label()));
    QFile dump(artifactPath(QStringLiteral("tray-menu.txt")));
    QVERIFY(dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dump.write(menu->dump().toUtf8());

    // A click on a relay switches it at the cloud; the entry follows the list that carries it.
    QVERIFY(f.peer.click(living->shown().at(0).id));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->relayValue(111), std::optional<int>(1), 10000);
    menu = f.menuWhen([](const MenuNode &m) { return m.find(kLiving) && m.find(kLiving)->shown().at(0).checked(); });
    QVERIFY(menu);

    // The board comes online: its entries can be switched.
    QVERIFY(m_sim->setDeviceOnline(12, true));
    menu = f.menuWhen([](const MenuNode &m) { return m.find(kGarden) && m.find(kGarden)->shown().at(0).enabled(); });
    QVERIFY(menu);

    // The boards' submenus are made as parts of the tray's menu: Qt has nothing to say about them.
    const QStringList refusals = printed.lines.filter(QStringLiteral("implementation available"));
    QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(u'\n')));
}

void TrayTest::relayCommandAsTheDetailScreen()
{
    // The demo account's list as the cloud sends it, from a scripted channel that records what it gets.
    QFile seedFile(QStringLiteral(LUMIVOKE_TEST_DATA_DIR "/sim-seed.json"));
    QVERIFY(seedFile.open(QIODevice::ReadOnly));
    QString error;
    auto seed = lumivoke::sim::SimState::fromSeed(seedFile.readAll(), &error);
    QVERIFY2(seed, qPrintable(error));
    const QString list = QString::fromStdString(seed->listMessage(0));

    ScriptedWsServer server;
    QVERIFY(server.listen());
    Settings settings;
    settings.cloudHost = server.hostAndPort();
    settings.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
    TrayFrame f(settings);
    QVERIFY(f.registered);
    f.app.ctx.session.signIn(QStringLiteral("demo"), QStringLiteral("token"));
    f.state().show(Screen::DeviceList);
    auto connect = f.app.channel.connectToServer();
    QVERIFY(::waitFor(connect));
    QTRY_VERIFY(server.isOpen());
    QVERIFY(server.sendText(list));
    auto menu = f.menuWhen([](const MenuNode &m) { return m.find(kLiving) && m.find(kLiving)->shown().at(0).enabled(); });
    QVERIFY(menu);

    const auto commands = [&](qsizetype from) {
        return server.allTexts().mid(from).filter(QStringLiteral("\"updatevalue\""));
    };
    qsizetype mark = server.allTexts().size();
    QVERIFY(f.peer.click(menu->find(kLiving)->shown().at(0).id));
    QTRY_COMPARE(commands(mark).size(), 1);
    const QString fromTray = commands(mark).constFirst();
    QCOMPARE(fromTray, QStringLiteral(R"({"command":"updatevalue","data":{"Id":111,"Key":"relay-key-111","Value":true}})"));

    // The detail screen's switch sends the very same text.
    mark = server.allTexts().size();
    f.state().deviceList()->openDevice(11);
    f.state().deviceDetail()->setRelay(111, QStringLiteral("relay-key-111"), true);
    QTRY_COMPARE(commands(mark).size(), 1);
    QCOMPARE(commands(mark).constFirst(), fromTray);
}

void TrayTest::largeAccount()
{
    QTemporaryDir dir;
    const QString seedPath = dir.filePath(QStringLiteral("seed.json"));
    QFile seed(seedPath);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(seedOfBoards(60));
    seed.close();
    lumivoke::sim::SimOptions o = seededSimOptions();
    o.seedFile = seedPath;
    SimServer sim;
    QString error;
    QVERIFY2(sim.start(o, &error), qPrintable(error));

    TrayFrame f(settingsFor(sim));
    QVERIFY(f.registered);
    QVERIFY(f.signIn(QStringLiteral("many"), QStringLiteral("many-test-pw")));
    // The first 50 boards, then one entry that opens the window for the other 10.
    auto menu = f.menuWhen([](const MenuNode &m) { return m.find(QStringLiteral("برد 050")) != nullptr; });
    QVERIFY(menu);
    const QStringList shown = labels(menu->shown());
    QStringList expected{kOpen};
    for (int b = 1; b <= 50; ++b)
        expected << QStringLiteral("برد %1").arg(b, 3, 10, QChar(u'0'));
    expected << QStringLiteral("10 دستگاه دیگر: باز کردن پنجره") << kNotificationsEntry << kCloseToTrayEntry
             << kAutostartEntry << kQuit;
    QCOMPARE(shown, expected);
    QCOMPARE(menu->find(QStringLiteral("برد 050"))->shown().size(), 3);

    f.window->hide();
    QVERIFY(f.peer.click(menu->find(QStringLiteral("10 دستگاه دیگر: باز کردن پنجره"))->id));
    QTRY_VERIFY(f.window->isVisible());

    // Five boards go offline in one list (the last one beyond the menu's): one notification tells them.
    clearNotifications();
    for (const qint64 id : {1001, 1002, 1003, 1004, 1060})
        sim.state().boardById(id)->online = false;
    sim.pushList(0);
    QVERIFY(f.menuWhen([](const MenuNode &m) { return m.find(QStringLiteral("برد 001 (آفلاین)")) != nullptr; }));
    QTRY_COMPARE(notificationBodies(), QStringList{QStringLiteral("5 دستگاه آفلاین شدند")});
}

void TrayTest::menuChangesOnlyWithWhatItShows()
{
    TrayFrame f(settingsFor(*m_sim));
    QVERIFY(f.registered);
    QVERIFY(f.signIn(QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    QVERIFY(f.menuWhen([](const MenuNode &m) { return m.find(kLiving) != nullptr; }));
    // What a panel hears of the menu's changes.
    MenuUpdates updates;
    QVERIFY(f.peer.listen(&updates, SLOT(layoutUpdated(uint,int)), SLOT(propertiesUpdated(QDBusMessage))));
    // A call answered after every change the program made so far has been announced.
    const auto roundTrip = [&] {
        const bool answered = f.peer.layout().has_value();
        QCoreApplication::processEvents();
        return answered;
    };
    QVERIFY(roundTrip());
    updates.count = 0;

    // New lists that differ only in what the menu does not show (a board's description and network), and
    // one that repeats the list: the menu is left as it is.
    const quint64 generation = f.app.store.generation();
    m_sim->state().boardById(11)->description = QStringLiteral("سالن بزرگ");
    m_sim->pushList(0);
    QTRY_VERIFY(f.app.store.generation() > generation);
    m_sim->state().boardById(12)->wifiName = QStringLiteral("Garden-Net-2");
    m_sim->pushList(0);
    m_sim->pushList(0);
    QTRY_VERIFY(f.app.store.generation() > generation + 1);
    QVERIFY(roundTrip());
    QCOMPARE(updates.count, 0);

    // A relay switched elsewhere: the menu changes, and shows it.
    m_sim->state().relayById(113)->value = 1;
    m_sim->pushList(0);
    QVERIFY(f.menuWhen([](const MenuNode &m) { return m.find(kLiving) && m.find(kLiving)->shown().at(2).checked(); }));
    QTRY_VERIFY(updates.count > 0); // the menu's change signal may come after its new layout was read
}

void TrayTest::signedOut()
{
    TrayFrame f(settingsFor(*m_sim));
    QVERIFY(f.registered);
    QVERIFY(f.app.start());
    // Only "open the window" and "quit".
    auto menu = f.menuWhen([](const MenuNode &m) { return !m.shown().isEmpty(); });
    QVERIFY(menu);
    QCOMPARE(labels(menu->shown()), (QStringList{kOpen, kQuit}));

    // "Open" brings a hidden window back.
    f.window->hide();
    QVERIFY(f.peer.click(menu->find(kOpen)->id));
    QTRY_VERIFY(f.window->isVisible());

    // The drawer's language switch: the entries follow at once.
    f.state().switchLanguage();
    menu = f.menuWhen([](const MenuNode &m) { return m.find(QStringLiteral("Quit")) != nullptr; });
    QVERIFY(menu);
    QCOMPARE(labels(menu->shown()), (QStringList{QStringLiteral("Open the window"), QStringLiteral("Quit")}));

    // "Quit" ends the program without asking: the user chose it.
    QVERIFY(f.peer.click(menu->find(QStringLiteral("Quit"))->id));
    QTRY_COMPARE(f.app.appExit.exits, 1);
    QVERIFY(!f.presenter.isOpen());
}

void TrayTest::notifications_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("[ui] notifications=false") << false;
}

void TrayTest::notifications()
{
    QFETCH(bool, on);
    Settings settings = settingsFor(*m_sim);
    settings.notifications = on;
    TrayFrame f(settings);
    QVERIFY(f.registered);
    clearNotifications();
    QVERIFY(f.signIn(QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    QVERIFY(f.menuWhen([](const MenuNode &m) { return m.find(kGardenOffline) != nullptr; }));
    // The session's first list tells nothing, though one board is offline.
    QCOMPARE(notificationBodies(), QStringList());

    // The board comes back, a list repeats, a list changes something else, the board goes offline:
    // one notification per change of its online state.
    QVERIFY(m_sim->setDeviceOnline(12, true));
    QVERIFY(f.menuWhen([](const MenuNode &m) { return m.find(kGarden) != nullptr; }));
    m_sim->pushList(0);
    m_sim->state().relayById(111)->value = 1;
    m_sim->pushList(0);
    QVERIFY(f.menuWhen([](const MenuNode &m) { return m.find(kLiving) && m.find(kLiving)->shown().at(0).checked(); }));
    QVERIFY(m_sim->setDeviceOnline(12, false));
    QVERIFY(f.menuWhen([](const MenuNode &m) { return m.find(kGardenOffline) != nullptr; }));

    // Each sentence reads right to left, the board's name held apart from it.
    const QString garden = QStringLiteral("\u200F\u2068") + kGarden + QChar(0x2069);
    const QStringList expected =
        on ? QStringList{garden + QStringLiteral(" دوباره آنلاین شد"), garden + QStringLiteral(" آفلاین شد")}
           : QStringList{};
    QTRY_COMPARE(notificationBodies(), expected);

    // Turned on (or left on) from the menu, the next change is told, after nothing else.
    if (!on) {
        const std::optional<MenuNode> menu = f.peer.layout();
        QVERIFY(menu);
        const MenuNode *entry = menu->find(kNotificationsEntry);
        QVERIFY(entry && !entry->checked());
        QVERIFY(f.peer.click(entry->id));
        QTRY_VERIFY(f.state().tray()->notificationsOn());
    }
    QVERIFY(m_sim->setDeviceOnline(12, true));
    QTRY_COMPARE(notificationBodies(), expected + QStringList{garden + QStringLiteral(" دوباره آنلاین شد")});

    // After the drawer's language switch the board's submenu and the next notification are in English.
    f.state().switchLanguage();
    QVERIFY(m_sim->setDeviceOnline(12, false));
    QVERIFY(f.menuWhen(
        [](const MenuNode &m) { return m.find(kGarden + QStringLiteral(" (offline)")) != nullptr; }));
    const QString gardenInEnglish = QStringLiteral("\u200E\u2068") + kGarden + QChar(0x2069);
    const QStringList english = expected + QStringList{garden + QStringLiteral(" دوباره آنلاین شد"),
                                                       gardenInEnglish + QStringLiteral(" is offline")};
    QTRY_COMPARE(notificationBodies(), english);
}

void TrayTest::closeToTray_data()
{
    QTest::addColumn<bool>("closeToTray");
    QTest::newRow("[ui] closeToTray=true: hidden") << true;
    QTest::newRow("[ui] closeToTray=false: the exit dialog") << false;
}

void TrayTest::closeToTray()
{
    QFETCH(bool, closeToTray);
    Settings settings = settingsFor(*m_sim);
    settings.closeToTray = closeToTray;
    TrayFrame f(settings);
    QVERIFY(f.registered);
    QVERIFY(f.app.start());

    QVERIFY(!f.window->close());
    if (closeToTray) {
        // Hidden, not asked, still running; the tray's "open" shows it again.
        QTRY_VERIFY(!f.window->isVisible());
        f.settle();
        QVERIFY(!f.presenter.isOpen());
        QCOMPARE(f.app.appExit.exits, 0);
        auto menu = f.peer.layout();
        QVERIFY(menu && menu->find(kOpen));
        QVERIFY(f.peer.click(menu->find(kOpen)->id));
        QTRY_VERIFY(f.window->isVisible());
        // And so does a click on the icon.
        QVERIFY(!f.window->close());
        QTRY_VERIFY(!f.window->isVisible());
        QVERIFY(f.peer.activate());
        QTRY_VERIFY(f.window->isVisible());
        QVERIFY(!f.presenter.isOpen());
    } else {
        QTRY_VERIFY(f.dialogOpened());
        QCOMPARE(f.presenter.kind(), QStringLiteral("exit"));
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.app.appExit.exits, 0);
    }
}

void TrayTest::settingsEntries()
{
    TrayFrame f(settingsFor(*m_sim));
    QVERIFY(f.registered);
    QVERIFY(f.signIn(QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    auto menu = f.menuWhen([](const MenuNode &m) { return m.find(kAutostartEntry) != nullptr; });
    QVERIFY(menu);
    const QString ini = QDir(f.app.ctx.configDir).filePath(QStringLiteral("settings.ini"));
    const QString entry = m_config.filePath(QStringLiteral("autostart/") + kAppId + QStringLiteral(".desktop"));
    const auto saved = [&](const char *key) { return QSettings(ini, QSettings::IniFormat).value(QLatin1String(key)); };

    const auto checked = [&](const QString &label) {
        const auto now = f.peer.layout();
        return now && now->find(label) && now->find(label)->checked();
    };

    // Each entry shows its setting (notifications on, the other two off), flips it and saves it where the
    // next start reads it.
    struct Flip
    {
        QString label;
        const char *key;
        bool Settings::*field;
        bool before;
    };
    const QList<Flip> flips{{kNotificationsEntry, "ui/notifications", &Settings::notifications, true},
                            {kCloseToTrayEntry, "ui/closeToTray", &Settings::closeToTray, false},
                            {kAutostartEntry, "ui/autostart", &Settings::autostart, false}};
    for (const Flip &flip : flips) {
        for (const bool next : {!flip.before, flip.before}) {
            menu = f.peer.layout();
            QVERIFY(menu && menu->find(flip.label));
            QCOMPARE(menu->find(flip.label)->checked(), !next);
            QVERIFY(f.peer.click(menu->find(flip.label)->id));
            QTRY_COMPARE(saved(flip.key).toString(), next ? QStringLiteral("true") : QStringLiteral("false"));
            QCOMPARE(Settings::load(f.app.ctx.configDir).*flip.field, next);
            QTRY_COMPARE(checked(flip.label), next);
            if (flip.field == &Settings::autostart) {
                // Started with the session: the desktop entry runs this program; off, it is gone.
                QCOMPARE(QFile::exists(entry), next);
                if (next) {
                    QFile desktop(entry);
                    QVERIFY(desktop.open(QIODevice::ReadOnly | QIODevice::Text));
                    const QStringList lines = QString::fromUtf8(desktop.readAll()).split(u'\n');
                    QVERIFY(lines.contains(QStringLiteral("Exec=\"%1\"").arg(QCoreApplication::applicationFilePath())));
                }
            }
        }
    }
}

QTEST_MAIN(TrayTest)
#include "tst_tray.moc"
