// One account at a time, against lumivoke-sim: a second account sees, switches and stores only its own
// boards; a stored login that cannot be opened leaves nothing of its account for the next one; a channel
// that comes back asks for the list at once.
#include "support/ScriptedHttpServer.h"
#include "support/SimClient.h"
#include "support/TestApp.h"

#include "devices/DeviceListModel.h"

#include <QDirIterator>
#include <QTest>

using lumivoke::sim::SimServer;

namespace {

// Texts of the demo account's boards that no other account's client may show or keep.
const QStringList kDemoTraces{QStringLiteral("board-key-12"), QStringLiteral("پمپ آب باغچه"),
                              QStringLiteral("Garden-Net"), QStringLiteral("relay-key-111")};

// Every byte the client keeps in its configuration folder, as text.
QString storedOnDisk(const QString &dir)
{
    QString all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

// The board ids of the list on the screen.
QList<qint64> shownBoards(TestApp &app)
{
    QList<qint64> ids;
    for (const DeviceSummary &s : app.state->deviceList()->deviceSummaries())
        ids << s.id;
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class SessionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void secondAccountHasOnlyItsOwnBoards();
    void unopenableLoginThenAnotherAccount();
    void channelThatComesBackAsksForTheList();

private:
    bool signIn(TestApp &app, const QString &user, const QString &password);

    std::unique_ptr<SimServer> m_sim;
};

void SessionsTest::init()
{
    QString error;
    m_sim = startSeededSim(&error);
    QVERIFY2(m_sim, qPrintable(error));
}

void SessionsTest::cleanup()
{
    m_sim.reset();
}

bool SessionsTest::signIn(TestApp &app, const QString &user, const QString &password)
{
    if (!app.ctx.prefs() && !app.start())
        return false;
    app.state->login()->setLoginUsername(user);
    app.state->login()->setLoginPassword(password);
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    return waitFor(login) && app.state->isLoggedIn();
}

// A demo login left in the store as signed out (its token still valid): the start opens no channel for it.
// Signing in as sara shows, switches and stores only sara's boards over sara's channel; after a sign-out,
// demo signed in again gets demo's boards only.
void SessionsTest::secondAccountHasOnlyItsOwnBoards()
{
    QTemporaryDir config;
    {
        TestApp demo(settingsFor(*m_sim), shortTiming(), config.path());
        QVERIFY(signIn(demo, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
        QTRY_VERIFY_WITH_TIMEOUT(storedOnDisk(config.path()).contains(kDemoTraces.constFirst()), 10000);
        auto signedOut = demo.ctx.prefSet(QStringLiteral("IsloggedIn"), QStringLiteral("0"));
        QVERIFY(QCoro::waitFor(signedOut));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->channelCount(), 0, 10000);

    TestApp app(settingsFor(*m_sim), shortTiming(), config.path());
    QVERIFY(app.start());
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
    QTest::qWait(300);
    QCOMPARE(m_sim->channelCount(), 0);
    QVERIFY(!app.channel.socket());

    QVERIFY(signIn(app, QStringLiteral("sara"), QStringLiteral("sara-test-pw")));
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);
    QCOMPARE(shownBoards(app), QList<qint64>{21});
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->channelCount(), 1, 10000);
    QVERIFY(app.channel.socket()->requestUrl().toString().endsWith(
        QString::fromLatin1(QUrl::toPercentEncoding(app.ctx.session.token()))));
    app.state->deviceList()->openDevice(21);
    app.state->deviceDetail()->setRelay(211, QStringLiteral("relay-key-211"), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->relayValue(211), std::optional<int>(1), 10000);
    QCOMPARE(m_sim->relayValue(111), std::optional<int>(0));
    // A change of demo's boards reaches no one here; nothing of demo's list is on disk.
    QVERIFY(m_sim->setDeviceOnline(12, true));
    QTest::qWait(200);
    QCOMPARE(shownBoards(app), QList<qint64>{21});
    QTRY_VERIFY_WITH_TIMEOUT(storedOnDisk(config.path()).contains(QStringLiteral("relay-key-211")), 10000);
    const QString disk = storedOnDisk(config.path());
    for (const QString &trace : kDemoTraces)
        QVERIFY2(!disk.contains(trace), qPrintable(trace));

    // Sign out, sign in as demo: demo's boards, demo's relay, one channel.
    QSignalSpy logout(app.state.get(), &PageRouter::drawerItemOpened);
    app.state->openDrawerItem(QStringLiteral("Logout"));
    QVERIFY(waitFor(logout));
    QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    QTRY_COMPARE_WITH_TIMEOUT(shownBoards(app), (QList<qint64>{11, 12}), 10000);
    app.state->deviceList()->openDevice(11);
    app.state->deviceDetail()->setRelay(111, QStringLiteral("relay-key-111"), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->relayValue(111), std::optional<int>(1), 10000);
    QCOMPARE(m_sim->relayValue(211), std::optional<int>(1));
    QCOMPARE(m_sim->channelCount(), 1);
}

// A stored demo login whose token cannot be opened (its key is gone): the Login screen offers "demo", and
// signing in as sara shows and keeps nothing of demo's boards, not even while sara's channel cannot come
// up (when the stored list is what a screen falls back to).
void SessionsTest::unopenableLoginThenAnotherAccount()
{
    QTemporaryDir config;
    {
        TestApp demo(settingsFor(*m_sim), shortTiming(), config.path());
        QVERIFY(signIn(demo, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
        QTRY_VERIFY_WITH_TIMEOUT(storedOnDisk(config.path()).contains(kDemoTraces.constFirst()), 10000);
    }
    QVERIFY(QFile::remove(config.filePath(QStringLiteral("token.key"))));

    TestApp app(settingsFor(*m_sim), shortTiming(), config.path());
    QVERIFY(app.start());
    QVERIFY(!app.state->isLoggedIn());
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
    QCOMPARE(app.state->login()->loginUsernameInitial(), QStringLiteral("demo"));
    QVERIFY(app.store.list().empty());
    QVERIFY(!app.channel.socket());

    app.ctx.serverHost = QStringLiteral("localhost:%1").arg(ScriptedHttpServer::closedPort());
    QVERIFY(signIn(app, QStringLiteral("sara"), QStringLiteral("sara-test-pw")));
    QTRY_VERIFY_WITH_TIMEOUT(!app.channel.socket() || !app.channel.socket()->isOpen(), 10000);
    QTest::qWait(300); // the failed channel's fallback to the stored list has run
    QCOMPARE(shownBoards(app), QList<qint64>{});
    for (const QString &trace : kDemoTraces)
        QVERIFY2(!storedOnDisk(config.path()).contains(trace), qPrintable(trace));

    // The channel comes up: sara's boards.
    app.ctx.serverHost = QStringLiteral("localhost:%1").arg(m_sim->cloudPort());
    app.channel.initializeService();
    QTRY_COMPARE_WITH_TIMEOUT(shownBoards(app), QList<qint64>{21}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(storedOnDisk(config.path()).contains(QStringLiteral("relay-key-211")), 10000);
    const QString disk = storedOnDisk(config.path());
    for (const QString &trace : kDemoTraces)
        QVERIFY2(!disk.contains(trace), qPrintable(trace));
}

// An online board's detail was shown (pongs ask for nothing) and the service tick is far away: when the
// cloud restarts, the channel that comes back asks for the list itself.
void SessionsTest::channelThatComesBackAsksForTheList()
{
    Timing timing = shortTiming();
    timing.tick = std::chrono::minutes(1);
    timing.reconnectThrottle = std::chrono::milliseconds(0);
    TestApp app(settingsFor(*m_sim), timing);
    QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);
    app.state->deviceList()->openDevice(11);
    QTRY_VERIFY_WITH_TIMEOUT(app.state->deviceConnected(), 10000);

    m_sim->restartCloud(std::chrono::milliseconds(0));
    QTRY_VERIFY_WITH_TIMEOUT(!app.channel.hasFreshList(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);
    QCOMPARE(shownBoards(app), (QList<qint64>{11, 12}));
}

QTEST_MAIN(SessionsTest)
#include "tst_sessions.moc"
