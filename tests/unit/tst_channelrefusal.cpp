// The realtime channel when the cloud refuses it, against the scripted TLS WebSocket peer: a refused token
// ends the session however the refusal comes, and any other refusal is a failure retried after the throttle.
#include "support/ChannelClient.h"
#include "support/CloudFixture.h"

using namespace channeltest;

Q_DECLARE_METATYPE(ScriptedWsServer::Refusal)

class TestChannelRefusal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedConnectionWaitsForTheThrottle();
    void refusedTokenEndsTheSession_data();
    void refusedTokenEndsTheSession();
};

void TestChannelRefusal::refusedConnectionWaitsForTheThrottle()
{
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    c.server.refuse = true;
    c.server.refuseCode = QWebSocketProtocol::CloseCodeGoingAway; // going away, not a refused token
    auto first = c.app.channel.serviceTick();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 1 && !c.server.isOpen(0); }, kWaitMs));
    // The refused channel is handled like a closed one: the stored list is shown.
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QCOMPARE(dump(c.app.store.list()), dump(listOf(kStoredList)));

    // Ticks within the throttle do not knock again.
    c.advance(200);
    for (int i = 0; i < 3; ++i) {
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
        QTest::qWait(c.app.ctx.timing.tick.count());
    }
    QCOMPARE(c.server.connectionCount(), 1);
    QCOMPARE(c.listsAtRebuild.size(), 1);

    // A sign-out ends the session the throttle was counting for: the next sign-in connects at once.
    c.server.refuse = false;
    c.app.channel.closeChannel();
    auto signIn = c.app.channel.connectToServer();
    QVERIFY(waitFor(signIn));
    // Signed in: the channel is open on both ends (its opening read by the app too) before the sign-out,
    // which then closes it with a closing handshake. A connection the app was still opening is cut instead,
    // and Wine's sockets do not always tell the server of a peer that went while it was writing to it.
    QVERIFY(QTest::qWaitFor(
        [&] { return c.server.connectionCount() == 2 && c.server.isOpen(1) && c.channelOpen(); }, kWaitMs));
    c.app.channel.closeChannel();
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(1); }, kWaitMs));
    c.server.refuse = true;
    auto refused = c.app.channel.connectToServer();
    QVERIFY(waitFor(refused));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 3; }, kWaitMs));

    // From that refusal on, the throttle counts again.
    c.server.refuse = false;
    c.advance(400);
    auto later = c.app.channel.serviceTick();
    QVERIFY(waitFor(later));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 4 && c.server.isOpen(3); }, kWaitMs));
}

// However the cloud refuses the session's token, at the upgrade or on a channel that is up (a close frame
// with 1008, whether the connection then ends with the closing handshake, is closed or dropped after the
// frame, or is closed with it at once; an upgrade answered 401 or 403), the session ends with the message.
// Any other refusal is a network failure: the stored list is shown and the channel is tried again.
void TestChannelRefusal::refusedTokenEndsTheSession_data()
{
    using Refusal = ScriptedWsServer::Refusal;
    QTest::addColumn<bool>("live"); // refused on a channel that is up, instead of at its opening
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<int>("code"); // the close code, or the upgrade's HTTP status
    QTest::addColumn<bool>("ends");
    QTest::newRow("1008, closing handshake") << false << Refusal::CloseHandshake << 1008 << true;
    QTest::newRow("1008, then the TLS close") << false << Refusal::CloseThenTlsClose << 1008 << true;
    QTest::newRow("1008, then the connection dropped") << false << Refusal::CloseThenDrop << 1008 << true;
    QTest::newRow("1008 with the TLS close at once")
        << false << Refusal::CloseAndTlsCloseAtOnce << 1008 << true;
    QTest::newRow("upgrade answered 401") << false << Refusal::UpgradeStatus << 401 << true;
    QTest::newRow("upgrade answered 403") << false << Refusal::UpgradeStatus << 403 << true;
    QTest::newRow("live, 1008, then the TLS close") << true << Refusal::CloseThenTlsClose << 1008 << true;
    QTest::newRow("live, 1008 with the TLS close at once")
        << true << Refusal::CloseAndTlsCloseAtOnce << 1008 << true;
    QTest::newRow("upgrade answered 500") << false << Refusal::UpgradeStatus << 500 << false;
    QTest::newRow("upgrade answered 502") << false << Refusal::UpgradeStatus << 502 << false;
    QTest::newRow("1001, then the TLS close") << false << Refusal::CloseThenTlsClose << 1001 << false;
    QTest::newRow("1001, then the connection dropped") << false << Refusal::CloseThenDrop << 1001 << false;
    QTest::newRow("1011 with the TLS close at once")
        << false << Refusal::CloseAndTlsCloseAtOnce << 1011 << false;
    QTest::newRow("live, 1011 with the TLS close at once")
        << true << Refusal::CloseAndTlsCloseAtOnce << 1011 << false;
}

void TestChannelRefusal::refusedTokenEndsTheSession()
{
    QFETCH(bool, live);
    QFETCH(ScriptedWsServer::Refusal, refusal);
    QFETCH(int, code);
    QFETCH(bool, ends);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    c.app.dialogs.queueAnswer(QStringLiteral("OK"));
    c.server.refusal = refusal;
    c.server.refuseCode = QWebSocketProtocol::CloseCode(code);
    c.server.refuseStatus = code;

    if (live) {
        QVERIFY(c.bringUp());
        c.listsAtRebuild.clear();
        QVERIFY(c.server.refuseConnection(0));
    } else {
        c.server.refuse = true;
        auto connect = c.app.channel.connectToServer();
        QVERIFY(waitFor(connect));
    }
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 1 && !c.server.isOpen(0); }, kWaitMs));
    if (ends) {
        QVERIFY(QTest::qWaitFor([&] { return !c.app.ctx.session.isSignedIn(); }, kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return c.app.dialogs.shown.size() == 1; }, kWaitMs));
        QCOMPARE(c.app.dialogs.shown.constFirst().message, fa("sessionEnded"));
        QCOMPARE(c.app.state->screen(), QStringLiteral("LoginPage"));
        QVERIFY(!c.app.state->isLoggedIn());
        QVERIFY(c.app.store.list().empty());
    } else {
        // The stored list is shown while the channel is down, and nobody is told anything.
        QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
        QCOMPARE(dump(c.app.store.list()), dump(listOf(kStoredList)));
    }

    // Past the throttle the tick knocks again, and is refused again, unless the session has ended.
    c.server.refuse = true;
    for (int i = 1; i <= 2; ++i) {
        c.advance(400);
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
        if (!ends)
            QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 1 + i && !c.server.isOpen(); },
                                    kWaitMs));
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), ends ? 1 : 3);
    QCOMPARE(c.app.ctx.session.isSignedIn(), !ends);
    QCOMPARE(c.app.dialogs.shown.size(), ends ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestChannelRefusal)
#include "tst_channelrefusal.moc"
