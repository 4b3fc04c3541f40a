// The tray's scenes as the desktop sees them: a submenu of the account's scenes, named as they are, before
// the boards; a click runs the scene against lumivoke-sim and its outcome comes as a notification, in the
// screens' language, escaped for a daemon that reads markup. The desktop (session bus, X server, tray,
// notification daemon) is the test's own.
#include "devices/SceneStore.h"
#include "support/PrivateDesktop.h"
#include "support/TrayFrame.h"
#include "support/SimClient.h"

#include <QFile>

using lumivoke::sim::SimServer;

namespace {

bool s_desktop = false;

const QString kScenes = QStringLiteral("سناریوها");
const QString kLiving = QStringLiteral("چراغ پذیرایی");
const QString kGarden = QStringLiteral("پمپ آب باغچه");
const QString kGardenOffline = QStringLiteral("پمپ آب باغچه (آفلاین)");
const QString kOpen = QStringLiteral("باز کردن پنجره");
const QString kQuit = QStringLiteral("خروج از برنامه");
// A name a menu or a daemon would read as marks or markup.
const QString kNight = QStringLiteral("شب & <b>باغ</b> _1");
const QString kMorning = QStringLiteral("صبح");

// A body as a daemon that reads markup draws it, without the marks of direction and isolates.
QString drawn(const QString &body)
{
    return withoutMarks(drawnBody(body));
}

QStringList labels(const QList<MenuNode> &nodes)
{
    QStringList out;
    for (const MenuNode &n : nodes)
        out << n.text();
    return out;
}

} // namespace

class SceneTrayTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { s_desktop = startPrivateDesktop(); }

private Q_SLOTS:
    void initTestCase();
    void submenuRunsAndTells();
    void followsTheScenesAndTheSession();

private:
    BusMock m_watcher;
    BusMock m_notifications;
};

void SceneTrayTest::initTestCase()
{
    QVERIFY2(s_desktop, "dbus-daemon and Xvfb must start");
    QVERIFY(m_watcher.start(QStringLiteral(LUMIVOKE_SOURCE_DIR "/tests/support/status_notifier_watcher.py"),
                            QStringLiteral("org.kde.StatusNotifierWatcher")));
    // As xfce4-notifyd, GNOME's and KDE's daemons announce: the body is read as markup.
    QVERIFY(m_notifications.start(QStringLiteral("notification_daemon"),
                                  QStringLiteral("org.freedesktop.Notifications"),
                                  QStringLiteral(R"({"capabilities": "body body-markup actions"})")));
    setUpQuickControls();
}

void SceneTrayTest::submenuRunsAndTells()
{
    QString error;
    std::unique_ptr<SimServer> sim = startSeededSim(&error);
    QVERIFY2(sim, qPrintable(error));
    clearNotifications();
    TrayFrame f(settingsFor(*sim));
    QVERIFY(f.registered);
    // Night: the chandelier on (off now) and the offline garden's pump on; Morning: the wall lamp off.
    QVERIFY(SceneStore(f.app.ctx.effectiveConfigDir(), QStringLiteral("demo"))
                .save({Scene{kNight, {{11, 111, true, {}, {}}, {12, 121, true, {}, {}}}},
                       Scene{kMorning, {{11, 112, false, {}, {}}}}}));
    QVERIFY(f.signIn());

    // The scenes' submenu before the boards, the names as they are.
    std::optional<MenuNode> menu = f.menuWhen([](const MenuNode &m) {
        return m.find(kScenes) && m.find(kLiving) && m.find(kGardenOffline) &&
               m.find(kScenes)->shown().size() == 2;
    });
    QVERIFY(menu);
    QCOMPARE(labels(menu->shown()).mid(0, 4), (QStringList{kOpen, kScenes, kLiving, kGardenOffline}));
    QCOMPARE(labels(menu->shown()).last(), kQuit);
    const MenuNode *scenes = menu->find(kScenes);
    QCOMPARE(labels(scenes->shown()), (QStringList{kNight, kMorning}));
    QFile dump(artifactPath(QStringLiteral("tray-scenes-menu.txt")));
    QVERIFY(dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dump.write(menu->dump().toUtf8());

    // A click runs Night: the chandelier switches, the pump's board is offline; one notification says so,
    // right to left, the names held apart and never read as markup.
    QVERIFY(f.peer.click(scenes->shown().at(0).id));
    QTRY_COMPARE_WITH_TIMEOUT(sim->relayValue(111), std::optional<int>(1), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notificationBodies().size(), 1, 10000);
    const QString body = notificationBodies().constFirst();
    QVERIFY2(!body.contains(QLatin1String("<b>")), qPrintable(body));
    QVERIFY(body.startsWith(QChar(0x200F)));
    QCOMPARE(drawn(body), kNight + QStringLiteral(": 1 از 2 رله به حالت سناریو درآمد؛ ") + kGarden +
                              QStringLiteral(" آفلاین است"));
    QCOMPARE(sim->relayValue(121), std::optional<int>(0));

    // In English, Morning: the wall lamp goes off.
    f.state().switchLanguage();
    menu = f.menuWhen([](const MenuNode &m) { return m.find(QStringLiteral("Scenes")) != nullptr; });
    QVERIFY(menu);
    QFile dumpEnglish(artifactPath(QStringLiteral("tray-scenes-menu-en.txt")));
    QVERIFY(dumpEnglish.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dumpEnglish.write(menu->dump().toUtf8());
    QVERIFY(f.peer.click(menu->find(QStringLiteral("Scenes"))->shown().at(1).id));
    QTRY_COMPARE_WITH_TIMEOUT(notificationBodies().size(), 2, 10000);
    QCOMPARE(sim->relayValue(112), std::optional<int>(0));
    QCOMPARE(notificationBodies().at(1), QStringLiteral("\u200E\u2068صبح\u2069: \u200E1 of 1 switched"));
}

void SceneTrayTest::followsTheScenesAndTheSession()
{
    QString error;
    std::unique_ptr<SimServer> sim = startSeededSim(&error);
    QVERIFY2(sim, qPrintable(error));
    TrayFrame f(settingsFor(*sim));
    QVERIFY(f.registered);
    QVERIFY(f.signIn());
    // No scenes: no submenu.
    std::optional<MenuNode> menu = f.menuWhen([](const MenuNode &m) { return m.find(kLiving) != nullptr; });
    QVERIFY(menu);
    QVERIFY(!menu->find(kScenes));

    // A scene made in the window comes into the menu.
    ScenesState &scenes = *f.state().scenes();
    scenes.newScene();
    scenes.nameHolder()->setText(kMorning);
    scenes.setChosen(0, true);
    scenes.saveScene();
    QVERIFY(!scenes.editing());
    menu =
        f.menuWhen([](const MenuNode &m) { return m.find(kScenes) && m.find(kScenes)->shown().size() == 1; });
    QVERIFY(menu);
    QCOMPARE(labels(menu->find(kScenes)->shown()), QStringList{kMorning});
    QCOMPARE(labels(menu->shown()).mid(0, 3), (QStringList{kOpen, kScenes, kLiving}));

    // Signed out, the menu holds "open" and "quit" only.
    QSignalSpy opened(f.app.state.get(), &PageRouter::drawerItemOpened);
    f.state().openDrawerItem(QStringLiteral("Logout"));
    QVERIFY(::waitFor(opened));
    menu = f.menuWhen([](const MenuNode &m) { return !m.find(kLiving) && !m.find(kScenes); });
    QVERIFY(menu);
    QCOMPARE(labels(menu->shown()), (QStringList{kOpen, kQuit}));
}

QTEST_MAIN(SceneTrayTest)
#include "tst_scenetray.moc"
