// The client against lumivoke-sim with its fault switches on: a sign-in that cannot get a whole answer
// ends with the "connection is not OK" message on the Login screen, a dropped channel leaves the last
// list listed and stored, and the channel comes back with a fresh list once the cloud answers again.
//
// The client's limit of one channel message (64 MiB) is fixed inside the channel, so an oversize text is
// only tried against the sim itself (tst_simfaults), not against the client.
#include "support/SimClient.h"
#include "support/TestApp.h"

#include "devices/DeviceListModel.h"
#include "devices/DeviceSummary.h"
#include "link/Channel.h"

#include <QTest>

using lumivoke::sim::ReplyFault;
using lumivoke::sim::SimServer;

namespace {

constexpr int kWaitMs = 15000;
const QString kDemoPassword = QStringLiteral("demo-test-pw");
const QString kConnectionNotOk = QStringLiteral("اتصال موفقیتآمیز نبود.");

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void signInUnderAFault_data();
    void signInUnderAFault();
    void restartDropsTheChannelAndTheListComesBack_data();
    void restartDropsTheChannelAndTheListComesBack();
    void garbageDropsTheChannelUntilTheTickReopensIt();

private:
    // Runs one sign-in to its end; false when it did not end in time.
    bool tryLogin(TestApp &app);
    bool signIn(TestApp &app);
    // Whether the client's list has board 12 (offline in the seed) as online.
    static bool secondBoardOnline(const TestApp &app);
    // The boards of the client's list, as the device screen lists them.
    static int boardsListed(TestApp &app);

    std::unique_ptr<SimServer> m_sim;
};

void FaultsTest::init()
{
    QString error;
    m_sim = startSeededSim(&error);
    QVERIFY2(m_sim, qPrintable(error));
}

void FaultsTest::cleanup()
{
    m_sim.reset();
}

bool FaultsTest::tryLogin(TestApp &app)
{
    app.state->rebuild();
    app.state->login()->setLoginUsername(QStringLiteral("demo"));
    app.state->login()->setLoginPassword(kDemoPassword);
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    return waitFor(login, kWaitMs);
}

bool FaultsTest::signIn(TestApp &app)
{
    return app.start() && tryLogin(app) && app.state->isLoggedIn();
}

bool FaultsTest::secondBoardOnline(const TestApp &app)
{
    for (const DeviceSummary &board : summarizeDevices(app.store.list()))
        if (board.id == 12)
            return board.connected;
    return false;
}

int FaultsTest::boardsListed(TestApp &app)
{
    app.state->rebuild();
    return app.state->deviceList()->devices()->rowCount();
}

void FaultsTest::signInUnderAFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("signsIn");
    QTest::newRow("refused") << "refuse" << false;
    QTest::newRow("cut in the middle") << "cut" << false;
    // About 300 bytes at 1 byte per 100 ms: far past the client's 3-second limit of the test timings.
    QTest::newRow("trickled past the time limit") << "trickle-slow" << false;
    QTest::newRow("trickled within the time limit") << "trickle-fast" << true;
}

void FaultsTest::signInUnderAFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, signsIn);
    ReplyFault replies;
    if (fault == QLatin1String("refuse")) {
        QVERIFY(m_sim->setRefusing(true));
    } else if (fault == QLatin1String("cut")) {
        replies.mode = ReplyFault::Mode::Cut;
    } else {
        replies.mode = ReplyFault::Mode::Trickle;
        replies.trickleBytes = fault == QLatin1String("trickle-slow") ? 1 : 64;
        replies.trickleInterval =
            std::chrono::milliseconds(fault == QLatin1String("trickle-slow") ? 100 : 10);
    }
    m_sim->setReplyFault(replies);

    TestApp app(settingsFor(*m_sim));
    app.channel.initializeService();
    QVERIFY(app.start());
    QVERIFY2(tryLogin(app), "the sign-in did not end");
    if (signsIn) {
        QVERIFY(app.state->isLoggedIn());
        QTRY_COMPARE_WITH_TIMEOUT(app.state->deviceList()->devices()->rowCount(), 2, kWaitMs);
        return;
    }
    QVERIFY(!app.state->isLoggedIn());
    QCOMPARE(app.state->login()->loginMessage(), kConnectionNotOk);
    app.state->rebuild();
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
    QVERIFY(!app.channel.socket());
    QVERIFY(!app.ctx.prefGet(QStringLiteral("AppToken")));

    // Once the cloud answers properly the same client signs in and gets its list.
    QVERIFY(m_sim->setRefusing(false));
    m_sim->setReplyFault({});
    QVERIFY(tryLogin(app));
    QVERIFY(app.state->isLoggedIn());
    QTRY_COMPARE_WITH_TIMEOUT(app.state->deviceList()->devices()->rowCount(), 2, kWaitMs);
}

void FaultsTest::restartDropsTheChannelAndTheListComesBack_data()
{
    QTest::addColumn<int>("downMs");
    QTest::newRow("back at once") << 0;
    // Several ticks and a throttled reconnection attempt or more meet a refused port.
    QTest::newRow("down for a while") << 1500;
}

void FaultsTest::restartDropsTheChannelAndTheListComesBack()
{
    QFETCH(int, downMs);
    TestApp app(settingsFor(*m_sim));
    app.channel.initializeService();
    QVERIFY(signIn(app));
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.socketConnected() && boardsListed(app) == 2, kWaitMs);
    const std::optional<QString> stored = app.ctx.prefGet(QStringLiteral("devices"));
    QVERIFY(stored && !stored->isEmpty());
    QVERIFY(!secondBoardOnline(app));

    QList<bool> seen; // every change of the channel's state
    connect(&app.channel, &Channel::socketConnectedChanged, this,
            [&] { seen << app.channel.socketConnected(); });

    m_sim->restartCloud(std::chrono::milliseconds(downMs));
    // Changed while no channel is open: only a list fetched after the restart can show it.
    QVERIFY(m_sim->setDeviceOnline(12, true));

    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(false), kWaitMs);
    if (downMs > 0) {
        QVERIFY2(m_sim->refusing(), "the cloud came back before the offline state could be seen");
        QTRY_VERIFY_WITH_TIMEOUT(!app.channel.socketConnected(), kWaitMs);
        QCOMPARE(boardsListed(app), 2);
        QVERIFY(!secondBoardOnline(app));
        QCOMPARE(app.ctx.prefGet(QStringLiteral("devices")), stored);
    }

    QTRY_VERIFY_WITH_TIMEOUT(app.channel.socketConnected() && secondBoardOnline(app), kWaitMs);
    QCOMPARE(m_sim->channelCount(), 1);
    QCOMPARE(boardsListed(app), 2);
    const std::optional<QString> fresh = app.ctx.prefGet(QStringLiteral("devices"));
    QVERIFY(fresh && fresh != stored);
    QVERIFY(app.state->isLoggedIn());
}

void FaultsTest::garbageDropsTheChannelUntilTheTickReopensIt()
{
    TestApp app(settingsFor(*m_sim));
    app.channel.initializeService();
    QVERIFY(signIn(app));
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.socketConnected() && boardsListed(app) == 2, kWaitMs);
    const std::optional<QString> stored = app.ctx.prefGet(QStringLiteral("devices"));
    QVERIFY(stored && !stored->isEmpty());

    // What the client holds at each change of the channel's state: up or down, boards in its list, the
    // stored list, and whether board 12 shows online.
    struct Seen
    {
        bool up;
        qsizetype boards;
        std::optional<QString> stored;
        bool secondOnline;
    };
    QList<Seen> seen;
    connect(&app.channel, &Channel::socketConnectedChanged, this, [&] {
        seen << Seen{app.channel.socketConnected(),
                     qsizetype(summarizeDevices(app.store.list()).size()),
                     app.ctx.prefGet(QStringLiteral("devices")), secondBoardOnline(app)};
    });
    QList<qsizetype> boardsOnRefresh; // the list as the screens see it at each refresh
    connect(&app.channel, &Channel::refreshNeeded, this,
            [&] { boardsOnRefresh << qsizetype(summarizeDevices(app.store.list()).size()); });

    QCOMPARE(m_sim->sendGarbage(), 1);
    // Pushed right behind the garbage on the same channel: the client has given that channel up and
    // takes nothing more from it; the next channel's list carries the change.
    QVERIFY(m_sim->setDeviceOnline(12, true));

    QTRY_VERIFY_WITH_TIMEOUT(app.channel.socketConnected() && secondBoardOnline(app), kWaitMs);
    QVERIFY(seen.size() >= 2);
    // Down with the last list kept, then up again on a new channel before any new list was taken.
    QCOMPARE(seen[0].up, false);
    QCOMPARE(seen[0].boards, qsizetype(2));
    QCOMPARE(seen[0].stored, stored);
    QCOMPARE(seen[1].up, true);
    QCOMPARE(seen[1].boards, qsizetype(2));
    QCOMPARE(seen[1].stored, stored);
    QVERIFY(!seen[1].secondOnline);
    QVERIFY(!boardsOnRefresh.contains(0));
    QCOMPARE(m_sim->channelCount(), 1);
    QCOMPARE(boardsListed(app), 2);
    QVERIFY(app.ctx.prefGet(QStringLiteral("devices")) != stored);
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
