// The channel and the computer's network and sleep, against a scripted TLS WebSocket peer and a scripted
// network watch: no attempt while there is no network, one at once when it is back (or when the throttle's
// period ends, if the last attempt is more recent), and the probe of a channel that may have died while
// the computer slept or the network changed. No service tick runs here: every connection the peer sees
// comes from these paths.
#include "support/ChannelClient.h"

using namespace channeltest;

class TestReconnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noAttemptWithoutNetworkAndOneWhenBack_data();
    void noAttemptWithoutNetworkAndOneWhenBack();
    void attemptHeldUntilTheThrottleEnds();
    void probeOfASuspectChannel_data();
    void probeOfASuspectChannel();
    void wakeWithoutAChannelConnects();
};

void TestReconnection::noAttemptWithoutNetworkAndOneWhenBack_data()
{
    QTest::addColumn<bool>("wasUp");
    QTest::newRow("no channel yet (a stored login at start)") << false;
    QTest::newRow("the channel dropped with the network") << true;
}

void TestReconnection::noAttemptWithoutNetworkAndOneWhenBack()
{
    QFETCH(bool, wasUp);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    if (wasUp)
        QVERIFY(c.bringUp());
    c.app.network.setAvailable(false);
    if (wasUp) {
        QVERIFY(c.server.abortConnection(0));
        QVERIFY(QTest::qWaitFor([&] { return !c.app.channel.socketConnected(); }, kWaitMs));
        // The stored list is shown while the network is away.
        QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
        QCOMPARE(dump(c.app.store.list()), dump(listOf(kStoredList)));
    }
    const int before = c.server.connectionCount();

    // Long past the throttle, neither the ticks nor a direct attempt open anything.
    c.advance(60'000);
    for (int i = 0; i < 3; ++i) {
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
    }
    auto connect = c.app.channel.connectToServer();
    QVERIFY(waitFor(connect));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), before);

    // Back: one attempt at once, with no tick to make it.
    c.app.network.setAvailable(true);
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == before + 1; }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.isOpen(); }, kWaitMs));
    QCOMPARE(QUrlQuery(c.server.requestUrl()).queryItemValue(QStringLiteral("token")), kToken);
    QVERIFY(c.server.sendText(QStringLiteral("1")));
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected(); }, kWaitMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), before + 1);
}

void TestReconnection::attemptHeldUntilTheThrottleEnds()
{
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp()); // the last attempt: now
    c.app.network.setAvailable(false);
    QVERIFY(c.server.abortConnection(0));
    QVERIFY(QTest::qWaitFor([&] { return !c.app.channel.socketConnected(); }, kWaitMs));

    // Back a quarter of the throttle's 400 ms after that attempt: nothing goes yet.
    c.advance(100);
    c.app.network.setAvailable(true);
    QTest::qWait(kQuietMs / 2);
    QCOMPARE(c.server.connectionCount(), 1);

    // The period ends: the held attempt goes by itself, without a tick or another word of the network.
    c.advance(300);
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.isOpen(1); }, kWaitMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 2);
}

void TestReconnection::probeOfASuspectChannel_data()
{
    QTest::addColumn<bool>("wake"); // false: the network went and came back while the channel was up
    QTest::addColumn<bool>("peerAnswers");
    QTest::addColumn<int>("sinceLastAttemptMs");
    QTest::newRow("wake, answered: the channel is kept") << true << true << 400;
    QTest::newRow("wake, no answer: closed and opened again") << true << false << 400;
    QTest::newRow("wake, no answer, last attempt recent: opened when the throttle ends")
        << true << false << 100;
    QTest::newRow("network back, answered: the channel is kept") << false << true << 400;
    QTest::newRow("network back, no answer: closed and opened again") << false << false << 400;
}

void TestReconnection::probeOfASuspectChannel()
{
    QFETCH(bool, wake);
    QFETCH(bool, peerAnswers);
    QFETCH(int, sinceLastAttemptMs);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    c.server.silent = !peerAnswers; // a dead link looks the same from here: nothing comes back
    c.advance(sinceLastAttemptMs);
    c.listsAtRebuild.clear();
    QVERIFY(QTest::qWaitFor([&] { return c.server.received(kGetSwitches) == 1; }, kWaitMs)); // the opening's
    const QStringList before = c.server.texts(0);

    if (wake) {
        c.app.network.wake();
    } else {
        c.app.network.setAvailable(false);
        c.app.network.setAvailable(true);
    }
    // A ping at once, no tick needed.
    QVERIFY(QTest::qWaitFor([&] { return c.server.texts(0).size() == before.size() + 1; }, kWaitMs));
    QCOMPARE(c.server.texts(0).last(), QStringLiteral("0"));

    if (peerAnswers) {
        QTest::qWait(int(c.app.ctx.timing.wakeProbe.count()) + kQuietMs);
        QCOMPARE(c.server.connectionCount(), 1);
        QVERIFY(c.server.isOpen(0));
        QVERIFY(c.app.channel.socketConnected());
        QVERIFY(c.listsAtRebuild.isEmpty());
        return;
    }
    // No answer: the channel is given up (its boards show as offline) and a new one is opened.
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(0); }, kWaitMs));
    QVERIFY(!c.app.channel.socketConnected());
    if (sinceLastAttemptMs < 400) {
        QTest::qWait(kQuietMs / 2);
        QCOMPARE(c.server.connectionCount(), 1);
        c.advance(400 - sinceLastAttemptMs);
    }
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
    c.server.silent = false;
    QVERIFY(QTest::qWaitFor([&] { return c.server.isOpen(1); }, kWaitMs));
    QVERIFY(c.server.sendText(QStringLiteral("1"), 1));
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected(); }, kWaitMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 2);
}

void TestReconnection::wakeWithoutAChannelConnects()
{
    // The channel dropped before the sleep and its retry found the throttle closed; the wake does not wait
    // for the next tick.
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    QVERIFY(c.server.closeConnection(0));
    QVERIFY(QTest::qWaitFor([&] { return !c.app.channel.socketConnected(); }, kWaitMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 1);

    c.advance(400);
    c.app.network.wake();
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));

    // Signed out, a wake opens nothing.
    c.app.ctx.session.signOut();
    c.advance(400);
    c.app.network.wake();
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 2);
}

QTEST_GUILESS_MAIN(TestReconnection)
#include "tst_reconnection.moc"
