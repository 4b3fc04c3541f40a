// The realtime channel against a scripted TLS WebSocket peer: connection and throttle, the address, pings
// and periodic list requests, what each kind of text does, failures, silence and sign-out (refusals by the
// cloud: tst_channelrefusal.cpp).
#include "support/ChannelClient.h"

using namespace channeltest;

// Drives the channel of a client against a local peer that records every connection and the texts
// on it. Most tests call serviceTick or connectToServer by hand and move the throttle's time with
// advance; the last one runs on the real timer and clock. A channel passes through two states:
// open, when it asks for the device list, and up, once a text has come from the peer.
// listsAtRebuild holds the list as it stood at each rebuild, so its size counts the rebuilds and
// its content tells a restored list from a live one. Tests clear it after bringUp to count only
// what follows.
class TestChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noTokenMeansNoChannel();
    void listRequestAsSoonAsTheChannelIsOpen();
    void pingEveryTickAndListEvery17th_data();
    void pingEveryTickAndListEvery17th();
    void throttle_data();
    void throttle();
    void serverCertificateIsVerified_data();
    void serverCertificateIsVerified();
    void tokenIsOneQueryValue_data();
    void tokenIsOneQueryValue();
    void peerFailureRestoresAndReconnects_data();
    void peerFailureRestoresAndReconnects();
    void badTextClosesWithoutRestore_data();
    void badTextClosesWithoutRestore();
    void otherCommandsOnlyRebuild_data();
    void otherCommandsOnlyRebuild();
    void pongs_data();
    void pongs();
    void replacedChannelClosingChangesNothing();
    void silence_data();
    void silence();
    void closeChannelForSignOut();
    void serviceTimerEndToEnd();
};

// Both ways in are tried without a token, the tick and the direct call. Each finishes normally,
// but no socket is made.
void TestChannel::noTokenMeansNoChannel()
{
    Client c;
    QVERIFY(c.ok);
    c.app.ctx.session.signOut();
    for (int i = 0; i < 3; ++i) {
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
    }
    auto connect = c.app.channel.connectToServer();
    QVERIFY(waitFor(connect));
    // That nothing happens can only be seen by giving it time: a connection under way would reach
    // the peer within this wait.
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 0);
    QVERIFY(!c.app.channel.socket());
    QVERIFY(!c.app.channel.socketConnected());
}

void TestChannel::listRequestAsSoonAsTheChannelIsOpen()
{
    Client c;
    QVERIFY(c.ok);
    // Tick 1 opens the channel; its ping finds it still opening and goes nowhere. The open channel asks
    // for the list at once, without waiting for a tick.
    auto first = c.app.channel.serviceTick();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen(); }, kWaitMs));
    QCOMPARE(c.server.connectionCount(), 1);
    QVERIFY(QTest::qWaitFor([&] { return c.server.allTexts().size() == 1; }, kWaitMs));
    // Tick 2 pings; the peer's pong marks the channel up. Later ticks only ping: the list has been asked for.
    QVERIFY(c.tick(2));
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected(); }, kWaitMs));
    QVERIFY(c.tick(3));
    QVERIFY(c.tick(4));
    QVERIFY(c.tick(5));
    QTest::qWait(50);
    // Five ticks give four pings, since the ping of tick 1 found the channel still opening; the
    // opening's own request comes first, which makes five texts.
    QCOMPARE(c.server.texts(0), QStringList() << kGetSwitches << QStringLiteral("0") << QStringLiteral("0")
                                              << QStringLiteral("0") << QStringLiteral("0"));
    QCOMPARE(c.server.connectionCount(), 1);
}

void TestChannel::pingEveryTickAndListEvery17th_data()
{
    QTest::addColumn<int>("ticks");
    // 16, 17 and 18 lie around the first periodic request, 34 and 35 at and just after the second.
    for (int n : {1, 16, 17, 18, 34, 35})
        QTest::addRow("%d ticks", n) << n;
}

// Builds the expected texts tick by tick and compares the whole sequence. With 35 ticks that is
// the opening's request, 35 pings and the requests of ticks 17 and 34: 38 texts.
void TestChannel::pingEveryTickAndListEvery17th()
{
    QFETCH(int, ticks);
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());

    QStringList expected{kGetSwitches}; // asked for when the channel opened
    for (int i = 1; i <= ticks; ++i) {
        // On a 17th tick the list request goes out ahead of the ping, so it is appended first.
        if (i % 17 == 0)
            expected << kGetSwitches;
        expected << QStringLiteral("0");
        // tick is given the number of texts expected so far, the opening's request included: 2 at
        // tick 1, and 19 at tick 17, which adds two.
        QVERIFY2(c.tick(int(expected.size())), qPrintable(QStringLiteral("tick %1").arg(i)));
    }
    // Leaves time for a surplus text to arrive, which the comparison would then show.
    QTest::qWait(50);
    QCOMPARE(c.server.texts(0), expected);
}

void TestChannel::throttle_data()
{
    // The edge belongs to the allowed side: 399 ms after the first attempt a second one is
    // dropped, at 400 ms it goes through.
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("newChannel");
    QTest::newRow("at once") << 0 << false;
    QTest::newRow("just within the period") << 399 << false;
    QTest::newRow("the period has passed") << 400 << true;
    QTest::newRow("long after") << 60'000 << true;
}

// Makes two attempts on a channel that is open but not up. The second either leaves the first
// connection as it is or replaces it with a new one.
void TestChannel::throttle()
{
    QFETCH(int, elapsedMs);
    QFETCH(bool, newChannel);
    Client c;
    QVERIFY(c.ok);
    auto first = c.app.channel.connectToServer();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.connectionCount() == 1; }, kWaitMs));
    // Used only to compare addresses, never dereferenced, because a second connection replaces
    // this socket.
    ChannelSocket *firstSocket = c.app.channel.socket();

    // No text has come yet, so the channel is not up and a second attempt is up to the throttle.
    c.advance(elapsedMs);
    auto second = c.app.channel.connectToServer();
    // The call finishes in both cases, so a throttled attempt shows only in the peer's connection
    // count and in the unchanged socket.
    QVERIFY(waitFor(second));
    if (newChannel) {
        QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2 && c.channelOpen(); }, kWaitMs));
        QVERIFY(c.app.channel.socket() != firstSocket);
        QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(0); }, kWaitMs)); // the old one is closed
        QVERIFY(c.server.isOpen(1));
    } else {
        QTest::qWait(kQuietMs);
        QCOMPARE(c.server.connectionCount(), 1);
        QVERIFY(c.server.isOpen(0));
        QCOMPARE(c.app.channel.socket(), firstSocket);
    }
}

void TestChannel::serverCertificateIsVerified_data()
{
    // The last two rows break the trust from either side: once the client lacks the test CA, once
    // the server's certificate comes from another one.
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<QString>("serverCertificate");
    QTest::addColumn<bool>("opens");
    QTest::newRow("test CA trusted, its server") << true << QStringLiteral("server") << true;
    QTest::newRow("system roots only, test CA's server") << false << QStringLiteral("server") << false;
    QTest::newRow("test CA trusted, server of an unknown CA") << true << QStringLiteral("untrusted") << false;
}

void TestChannel::serverCertificateIsVerified()
{
    QFETCH(bool, trustTestCa);
    QFETCH(QString, serverCertificate);
    QFETCH(bool, opens);
    Settings settings = channelSettings();
    if (!trustTestCa)
        settings.caCertificates.clear();
    // The stored list is there so that a failed handshake has something to restore; the settings
    // must be final here, as they go in through the constructor.
    Client c({{QStringLiteral("devices"), kStoredList}}, settings, serverCertificate);
    QVERIFY(c.ok);
    auto connect = c.app.channel.connectToServer();
    QVERIFY(waitFor(connect));
    if (opens) {
        QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.connectionCount() == 1; }, kWaitMs));
        // Opening alone rebuilds nothing, so a rebuild in this test means that the channel failed.
        QVERIFY(c.listsAtRebuild.isEmpty());
    } else {
        // A refused handshake is a failed channel: the stored list is shown, no connection reaches the peer.
        QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
        QVERIFY(!c.channelOpen());
        QCOMPARE(c.server.connectionCount(), 0);
        QCOMPARE(dump(c.app.store.list()), dump(listOf(kStoredList)));
    }
}

void TestChannel::tokenIsOneQueryValue_data()
{
    // The rows hold characters that would end the value, start another parameter or be decoded
    // once too often. For example, "%41%2" must arrive as it is and not as "A%2".
    QTest::addColumn<QString>("token");
    QTest::newRow("plain") << QStringLiteral("abc123");
    QTest::newRow("query characters") << QStringLiteral("a&b#c% d");
    QTest::newRow("looks like more parameters") << QStringLiteral("x&device=7&token=y");
    QTest::newRow("plus, slash, equals, question mark") << QStringLiteral("x=y+z/w?v");
    QTest::newRow("already percent-encoded") << QStringLiteral("%41%2");
    QTest::newRow("non-ASCII") << QStringLiteral("توکن-۱۲");
}

// Reads the address back as the peer received it, then searches the captured log for the token and
// for the address.
void TestChannel::tokenIsOneQueryValue()
{
    QFETCH(QString, token);
    // Every message of the channel code, debug ones included, is captured to be sure the token never shows.
    static QStringList logged;
    logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("lumivoke.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
    // Declared before the client, so it runs after the client is destroyed: messages from the
    // teardown are still captured. It also restores the handler when a failed check returns early.
    const auto restoreLogging = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });

    Client c;
    QVERIFY(c.ok);
    c.app.ctx.session.signIn({}, token);
    auto connect = c.app.channel.connectToServer();
    QVERIFY(waitFor(connect));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 1; }, kWaitMs));

    const QUrl url = c.server.requestUrl(0);
    QCOMPARE(url.path(), QStringLiteral("/ws"));
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Two items show that the token was escaped. Put in raw, "x&device=7&token=y" would split at
    // its ampersands and make four.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).first, QStringLiteral("device"));
    QCOMPARE(items.at(0).second, QStringLiteral("0"));
    QCOMPARE(items.at(1).first, QStringLiteral("token"));
    QCOMPARE(items.at(1).second, token);

    // Without this the loop below would pass with nothing captured and prove nothing.
    QVERIFY(!logged.isEmpty());
    // The token could also show in its escaped form: "a&b#c% d" becomes "a%26b%23c%25%20d", which
    // a search for the plain token would miss.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
    for (const QString &line : std::as_const(logged)) {
        QVERIFY2(!line.contains(token) && !line.contains(encoded), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("wss://")), qPrintable(line));
    }
}

void TestChannel::peerFailureRestoresAndReconnects_data()
{
    // Crosses the two ways a peer can go, a proper close and a dropped connection, with the two
    // sides of the throttle.
    QTest::addColumn<bool>("abrupt");
    QTest::addColumn<bool>("throttlePassed");
    QTest::newRow("closed, within the throttle: the tick reconnects") << false << false;
    QTest::newRow("closed, throttle passed: reconnects by itself") << false << true;
    QTest::newRow("dropped, within the throttle: the tick reconnects") << true << false;
    QTest::newRow("dropped, throttle passed: reconnects by itself") << true << true;
}

// Follows a channel that was up through its failure: it goes down, the stored list is restored
// with one rebuild, and a new connection comes, at once or at the next tick the throttle allows.
void TestChannel::peerFailureRestoresAndReconnects()
{
    QFETCH(bool, abrupt);
    QFETCH(bool, throttlePassed);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    // The live list is empty before the failure, so a filled one afterwards can only come from the
    // stored text.
    QVERIFY(c.app.store.list().empty());
    c.listsAtRebuild.clear();
    if (throttlePassed)
        c.advance(400);

    if (abrupt)
        QVERIFY(c.server.abortConnection(0));
    else
        QVERIFY(c.server.closeConnection(0));
    QVERIFY(QTest::qWaitFor([&] { return !c.app.channel.socketConnected(); }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    // The stored list is shown again, rebuilt once however many signals the failure raised.
    QCOMPARE(dump(c.app.store.list()), dump(listOf(kStoredList)));
    QCOMPARE(c.listsAtRebuild.last(), dump(listOf(kStoredList)));
    QVERIFY(!QCoro::waitFor(c.app.channel.getSwitches())); // nothing can be sent on the failed channel

    if (throttlePassed) {
        QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
    } else {
        // Within the throttle the failure must not reconnect by itself. After 400 ms more on the
        // test's clock, one tick is enough.
        QTest::qWait(kQuietMs);
        QCOMPARE(c.server.connectionCount(), 1);
        c.advance(400);
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
        QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
    }
    // Still one: neither the reconnection nor the tick rebuilt the list again.
    QCOMPARE(c.listsAtRebuild.size(), 1);
    QCOMPARE(QUrlQuery(c.server.requestUrl(1)).queryItemValue(QStringLiteral("token")), kToken);
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen(); }, kWaitMs));
    // The new connection has index 1 at the peer. Being open does not make the channel up; this
    // text does.
    QVERIFY(c.server.sendText(QStringLiteral("1"), 1));
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected(); }, kWaitMs));
}

// Covers texts that are no JSON, JSON that is neither an object nor the pong, and device lists
// whose data is missing or no array.
void TestChannel::badTextClosesWithoutRestore_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not JSON") << QStringLiteral("hello");
    QTest::newRow("empty") << QString();
    QTest::newRow("truncated object") << QStringLiteral(R"({"command":"ongetswitches","data":[)");
    QTest::newRow("a list") << QStringLiteral(R"([{"command":"ongetswitches"}])");
    QTest::newRow("a string") << QStringLiteral(R"("ongetswitches")");
    QTest::newRow("a number other than the pong") << QStringLiteral("2");
    QTest::newRow("device list whose data is an object")
        << QStringLiteral(R"({"command":"ongetswitches","data":{"Id":1}})");
    QTest::newRow("device list without data") << QStringLiteral(R"({"command":"ongetswitches"})");
}

// The counterpart of a peer failure: here the client itself closes the channel, rebuilds once,
// keeps the list in view and does not reconnect, though the throttle would allow it.
void TestChannel::badTextClosesWithoutRestore()
{
    QFETCH(QString, text);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    // Differs from the stored list, so that a restore would be visible in the comparison below.
    const DeviceList shown = listOf(QStringLiteral(R"({"data":[{"Id":1,"Name":"live"}]})"));
    c.app.setList(shown);
    c.listsAtRebuild.clear();
    c.advance(400); // a reconnection would be allowed, so none must follow

    QVERIFY(c.server.sendText(text));
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(0); }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QVERIFY(!c.app.channel.socketConnected());
    QTest::qWait(kQuietMs);
    QCOMPARE(c.listsAtRebuild.size(), 1);
    QCOMPARE(dump(c.app.store.list()), dump(shown)); // not restored
    QCOMPARE(c.server.connectionCount(), 1);
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(kStoredList));
}

// Any object is accepted, whatever its command. "ongetswitches2" shows that the name is compared
// whole and not by its beginning.
void TestChannel::otherCommandsOnlyRebuild_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty object") << QStringLiteral("{}");
    QTest::newRow("another command") << QStringLiteral(
        R"({"command":"onupdatevalue","data":{"Id":5,"Value":1}})");
    QTest::newRow("a similar command") << QStringLiteral(R"({"command":"ongetswitches2","data":[]})");
    QTest::newRow("no command") << QStringLiteral(R"({"data":[{"Id":9}]})");
    QTest::newRow("command not a string") << QStringLiteral(R"({"command":1,"data":[]})");
}

void TestChannel::otherCommandsOnlyRebuild()
{
    QFETCH(QString, text);
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    const DeviceList shown = listOf(QStringLiteral(R"({"data":[{"Id":1,"Name":"live"}]})"));
    c.app.setList(shown);
    // The generation would also reveal a list that was set anew with equal content, which the
    // dumps cannot tell apart.
    const quint64 generation = c.app.store.generation();
    c.listsAtRebuild.clear();

    QVERIFY(c.server.sendText(text));
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QTest::qWait(50);
    QCOMPARE(c.listsAtRebuild.size(), 1);
    QCOMPARE(dump(c.app.store.list()), dump(shown));
    QCOMPARE(c.app.store.generation(), generation);
    // This client started without a stored list, so a text saved by mistake would show up here.
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::nullopt);
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(c.server.isOpen(0));
}

// Both spellings of the pong act alike; whether a list request follows depends only on the device
// being offline.
void TestChannel::pongs_data()
{
    QTest::addColumn<QString>("pong");
    QTest::addColumn<bool>("deviceConnected");
    QTest::addColumn<bool>("asksForList");
    QTest::newRow("1, device offline") << QStringLiteral("1") << false << true;
    QTest::newRow("pong, device offline") << QStringLiteral("pong") << false << true;
    QTest::newRow("1, device online") << QStringLiteral("1") << true << false;
    QTest::newRow("pong, device online") << QStringLiteral("pong") << true << false;
}

void TestChannel::pongs()
{
    QFETCH(QString, pong);
    QFETCH(bool, deviceConnected);
    QFETCH(bool, asksForList);
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    // Set after bringUp, so it governs only the pong sent below.
    c.app.state->setDeviceConnected(deviceConnected);
    c.listsAtRebuild.clear();

    QVERIFY(c.server.sendText(pong));
    QVERIFY(c.settle());                  // the pong has been handled when the marker after it rebuilds
    QCOMPARE(c.listsAtRebuild.size(), 1); // only the marker rebuilt: a pong is no command message
    // Marks the end of what the pong caused: texts keep their order on one connection, so a list
    // request made by the pong stands before it.
    c.app.channel.sendData(QStringLiteral("after"));
    QVERIFY(QTest::qWaitFor([&] { return c.server.received(QStringLiteral("after")) == 1; }, kWaitMs));
    // The first text is the request of the channel's opening.
    QCOMPARE(c.server.texts(0), asksForList ? QStringList() << kGetSwitches << kGetSwitches << QStringLiteral("after")
                                            : QStringList() << kGetSwitches << QStringLiteral("after"));
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(c.server.isOpen(0));
}

// Events of a socket count only while it is the current one. The late close of connection 0 must
// not restore the list, mark the channel down or open a third connection.
void TestChannel::replacedChannelClosingChangesNothing()
{
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    auto first = c.app.channel.connectToServer();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.isOpen(0); }, kWaitMs));
    // The first channel never says anything; after the throttle a tick replaces it.
    c.listsAtRebuild.clear();
    // The first channel is open but not up, so once the throttle has passed the tick makes a new
    // attempt instead of keeping it.
    c.advance(400);
    auto tick = c.app.channel.serviceTick();
    QVERIFY(waitFor(tick));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2 && c.channelOpen(); }, kWaitMs));
    QVERIFY(c.server.sendText(QStringLiteral("1"), 1));
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected(); }, kWaitMs));

    // The replaced channel's close arrives late; and the time would allow a reconnection.
    c.advance(400);
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(0); }, kWaitMs));
    QTest::qWait(kQuietMs);
    QVERIFY(c.app.channel.socketConnected());
    // Empty although two channels were opened and one closed: replacing a channel is no failure
    // and rebuilds nothing.
    QVERIFY(c.listsAtRebuild.isEmpty());
    QVERIFY(c.app.store.list().empty()); // nothing restored
    QCOMPARE(c.server.connectionCount(), 2);
    QVERIFY(c.server.isOpen(1));
    // The current channel still works.
    c.app.channel.sendData(QStringLiteral("still here"));
    QVERIFY(
        QTest::qWaitFor([&] { return c.server.texts(1).contains(QStringLiteral("still here")); }, kWaitMs));
}

void TestChannel::silence_data()
{
    QTest::addColumn<bool>("peerAnswers");
    QTest::newRow("peer answers every ping") << true;
    QTest::newRow("peer stays silent") << false;
}

// Ticks up to the limit and then past it. Both rows run the same ticks, so the peer's answers
// alone decide whether the channel is kept.
void TestChannel::silence()
{
    QFETCH(bool, peerAnswers);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    // Switched only after bringUp, which needs the peer's text to get the channel up.
    c.server.silent = !peerAnswers;
    // With the throttle passed, giving the channel up can lead straight to a new connection.
    c.advance(400);
    c.listsAtRebuild.clear();
    const int limit = c.app.ctx.timing.silentTicksLimit;

    // As many ticks as the limit allows: each pings, and the channel stays up whatever the peer does.
    for (int i = 1; i <= limit; ++i) {
        QVERIFY(c.tick(i));
        // settle returns when the pong has been handled, so an answer is counted before the next
        // tick. A silent peer gets one tick's length of waiting instead.
        if (peerAnswers)
            QVERIFY(c.settle());
        else
            QTest::qWait(c.app.ctx.timing.tick.count());
    }
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(c.server.isOpen(0));

    // The next ticks: a silent peer's channel is given up like a closed one; an answering one lives on.
    for (int i = limit + 1; i <= limit + 4 && c.server.connectionCount() == 1; ++i) {
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
        QTest::qWait(c.app.ctx.timing.tick.count());
    }
    if (peerAnswers) {
        QCOMPARE(c.server.connectionCount(), 1);
        QVERIFY(c.server.isOpen(0));
        QVERIFY(c.app.channel.socketConnected());
        QVERIFY(c.app.store.list().empty());
        // Every tick pinged, the four past the limit included.
        QCOMPARE(c.server.received(QStringLiteral("0")), limit + 4);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
        QVERIFY(!c.server.isOpen(0));
        QCOMPARE(c.server.texts(0).count(QStringLiteral("0")), limit); // no ping on the tick that gave it up
        QCOMPARE(dump(c.app.store.list()), dump(listOf(kStoredList)));
        QCOMPARE(c.listsAtRebuild.size(), 1);
        QCOMPARE(c.listsAtRebuild.last(), dump(listOf(kStoredList)));
    }
}

// Closing for sign-out is deliberate: unlike a failure it restores no list, rebuilds nothing and
// does not reconnect.
void TestChannel::closeChannelForSignOut()
{
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    // A reconnection would now be allowed, so its absence below is not the throttle's doing.
    c.advance(400);
    c.listsAtRebuild.clear();

    c.app.channel.closeChannel();
    // The client's side is cleared as soon as the call returns; the peer sees the close a little
    // later, hence the wait below.
    QVERIFY(!c.app.channel.socket());
    QVERIFY(!c.app.channel.socketConnected());
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(0); }, kWaitMs));
    QVERIFY(!QCoro::waitFor(c.app.channel.getSwitches()));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 1);
    QVERIFY(c.listsAtRebuild.isEmpty());
    QVERIFY(c.app.store.list().empty());
    QCOMPARE(c.server.received(kGetSwitches), 1); // the opening's request only
}

void TestChannel::serviceTimerEndToEnd()
{
    Client c;
    QVERIFY(c.ok);
    // Nothing calls advance here, so the throttle needs a clock that runs by itself.
    c.app.ctx.clock = [] { return QDateTime::currentDateTime(); };
    // While the device is offline each pong asks for the list, which gives the peer further
    // requests to answer.
    c.app.state->setDeviceConnected(false);
    const QString list = QStringLiteral(R"({"command":"ongetswitches","data":[{"Id":7,"Name":"relay"}]})");
    // Must be in place before the service starts, because the first request goes out as soon as
    // the channel opens.
    c.server.replies.insert(kGetSwitches, list);

    auto start = c.app.channel.initializeService();
    QVERIFY(waitFor(start));
    QVERIFY(ChannelProbe::serviceTimerActive(c.app.channel));

    // The timer opens the channel, pings, and the list comes back and is stored.
    QVERIFY(QTest::qWaitFor(
        [&] { return c.app.ctx.prefGet(QStringLiteral("devices")) == std::optional<QString>(list); }, kWaitMs));
    // The preference keeps the message as the text that came, while the store holds the list
    // parsed from it; both must match.
    QCOMPARE(dump(c.app.store.list()), dump(listOf(list)));
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(QTest::qWaitFor([&] { return c.server.received(QStringLiteral("0")) >= 3; }, kWaitMs));
    QCOMPARE(c.server.connectionCount(), 1);

    // The peer goes quiet with the connection open: the channel is given up and the timer opens a new one.
    c.server.silent = true;
    // At least two, not exactly two: the timer goes on, and while the peer is silent a new channel
    // can be given up as well.
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() >= 2; }, kWaitMs));
    QVERIFY(!c.server.isOpen(0));

    // The peer answers again: the new channel comes up and the list flows once more.
    c.server.silent = false;
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected() && c.server.isOpen(); }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return c.server.texts().contains(kGetSwitches); }, kWaitMs));
}

QTEST_GUILESS_MAIN(TestChannel)
#include "tst_channel.moc"
