// The realtime channel against a scripted TLS WebSocket peer: connection and throttle, the address, pings
// and periodic list requests, what each kind of text does, failures, silence and sign-out.
#include "link/Channel.h"
#include "support/ScriptedWsServer.h"
#include "support/TestApp.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <QDir>
#include <sys/stat.h>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace json = boost::json;

namespace {

constexpr int kWaitMs = 5000;
// How long a test waits to be sure that something does NOT happen (several reconnect delays and ticks).
constexpr int kQuietMs = 200;

const QString kToken = QStringLiteral("tok-1234");
const QString kGetSwitches = QStringLiteral(R"({"command":"getswitches","data":""})");
const QString kStoredList = QStringLiteral(
    R"({"command":"ongetswitches","data":[{"id":11,"name":"stored-a"},{"id":12,"name":"stored-b"}]})");

json::array listOf(const QString &messageText)
{
    const QByteArray utf8 = messageText.toUtf8();
    json::value v = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    return v.at("data").as_array();
}

QString dump(const json::array &list)
{
    return QString::fromStdString(json::serialize(list));
}

Settings channelSettings()
{
    Settings s;
    s.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
    return s;
}

// A client with loaded preferences, a token, a scripted peer as its server and a clock the test moves.
class Client
{
public:
    explicit Client(const QList<QPair<QString, QString>> &stored = {}, Settings settings = channelSettings(),
                    const QString &serverCertificate = QStringLiteral("server"))
        : app(settings)
    {
        ok = server.listen(serverCertificate);
        if (!ok)
            return;
        app.ctx.serverHost = server.hostAndPort();
        app.ctx.clock = [this] { return now; };
        if (!stored.isEmpty())
            app.seedPreferences(stored);
        ok = app.start();
        app.ctx.session.appToken = kToken;
        // The shown device is online unless a test says otherwise, so pongs ask for nothing.
        app.state->setDeviceConnected(true);
        QObject::connect(app.state.get(), &MyHomePageState::rebuilt, app.state.get(),
                         [this] { listsAtRebuild << dump(app.store.listSwitches()); });
    }

    void advance(int ms) { now = now.addMSecs(ms); }

    bool channelOpen() const
    {
        return app.channel.socket() && app.channel.socket()->state() == QAbstractSocket::ConnectedState;
    }

    // Opens the channel and marks it up with a first text from the peer.
    bool bringUp()
    {
        auto task = app.channel.ConnectToServer();
        if (!waitFor(task) || !QTest::qWaitFor([this] { return channelOpen() && server.isOpen(); }, kWaitMs))
            return false;
        server.sendText(QStringLiteral("1"));
        return QTest::qWaitFor([this] { return app.channel.socketConnected(); }, kWaitMs);
    }

    // One tick, then the wait until the peer has received `expectedTexts` texts in all.
    bool tick(int expectedTexts)
    {
        auto task = app.channel.serviceTick();
        return waitFor(task) &&
               QTest::qWaitFor([&] { return server.allTexts().size() >= expectedTexts; }, kWaitMs);
    }

    // Makes sure every text the peer sent before has been handled: asks the client to send a marker
    // after a rebuild that a later text causes.
    bool settle()
    {
        const int before = int(listsAtRebuild.size());
        server.sendText(QStringLiteral(R"({"command":"marker"})"));
        return QTest::qWaitFor([&] { return listsAtRebuild.size() > before; }, kWaitMs);
    }

    ScriptedWsServer server;
    TestApp app;
    QDateTime now = QDateTime::currentDateTime();
    QStringList listsAtRebuild; // the device list as each rebuild saw it
    bool ok = false;
};

} // namespace

class TestChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noTokenMeansNoChannel();
    void firstListRequestOnceTheChannelIsUp();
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
    void deviceListIsStoredAndShown_data();
    void deviceListIsStoredAndShown();
    void deviceListsKeepArrivalOrder();
    void listsBehindANewerOneAreNotRead();
    void repeatedListIsNotWrittenAgain();
    void repeatedListTouchesNoRow_data();
    void repeatedListTouchesNoRow();
    void pongs_data();
    void pongs();
    void replacedChannelClosingChangesNothing();
    void refusedConnectionWaitsForTheThrottle();
    void silence_data();
    void silence();
    void closeChannelForSignOut();
    void serviceTimerEndToEnd();
};

void TestChannel::noTokenMeansNoChannel()
{
    Client c;
    QVERIFY(c.ok);
    c.app.ctx.session.appToken.clear();
    for (int i = 0; i < 3; ++i) {
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
    }
    auto connect = c.app.channel.ConnectToServer();
    QVERIFY(waitFor(connect));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 0);
    QVERIFY(!c.app.channel.socket());
    QVERIFY(!c.app.channel.socketConnected());
}

void TestChannel::firstListRequestOnceTheChannelIsUp()
{
    Client c;
    QVERIFY(c.ok);
    // Tick 1 opens the channel; its ping finds it still opening and goes nowhere.
    auto first = c.app.channel.serviceTick();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen(); }, kWaitMs));
    QCOMPARE(c.server.connectionCount(), 1);
    // Tick 2 pings; the peer's pong marks the channel up.
    QVERIFY(c.tick(1));
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected(); }, kWaitMs));
    // Tick 3 asks for the list once, then pings as always; later ticks only ping.
    QVERIFY(c.tick(3));
    QVERIFY(c.tick(4));
    QVERIFY(c.tick(5));
    QTest::qWait(50);
    QCOMPARE(c.server.texts(0), QStringList() << QStringLiteral("0") << kGetSwitches << QStringLiteral("0")
                                              << QStringLiteral("0") << QStringLiteral("0"));
    QCOMPARE(c.server.connectionCount(), 1);
}

void TestChannel::pingEveryTickAndListEvery17th_data()
{
    QTest::addColumn<int>("ticks");
    for (int n : {1, 16, 17, 18, 34, 35})
        QTest::addRow("%d ticks", n) << n;
}

void TestChannel::pingEveryTickAndListEvery17th()
{
    QFETCH(int, ticks);
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    ChannelProbe::switchesRequested(c.app.channel) = true; // the first list has been asked for already

    QStringList expected;
    for (int i = 1; i <= ticks; ++i) {
        if (i % 17 == 0)
            expected << kGetSwitches;
        expected << QStringLiteral("0");
        QVERIFY2(c.tick(int(expected.size())), qPrintable(QStringLiteral("tick %1").arg(i)));
    }
    QTest::qWait(50);
    QCOMPARE(c.server.texts(0), expected);
}

void TestChannel::throttle_data()
{
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("newChannel");
    QTest::newRow("at once") << 0 << false;
    QTest::newRow("just within the period") << 399 << false;
    QTest::newRow("the period has passed") << 400 << true;
    QTest::newRow("long after") << 60'000 << true;
}

void TestChannel::throttle()
{
    QFETCH(int, elapsedMs);
    QFETCH(bool, newChannel);
    Client c;
    QVERIFY(c.ok);
    auto first = c.app.channel.ConnectToServer();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.connectionCount() == 1; }, kWaitMs));
    QWebSocket *firstSocket = c.app.channel.socket();

    // No text has come yet, so the channel is not up and a second attempt is up to the throttle.
    c.advance(elapsedMs);
    auto second = c.app.channel.ConnectToServer();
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
    Client c({{QStringLiteral("devices"), kStoredList}}, settings, serverCertificate);
    QVERIFY(c.ok);
    auto connect = c.app.channel.ConnectToServer();
    QVERIFY(waitFor(connect));
    if (opens) {
        QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.connectionCount() == 1; }, kWaitMs));
        QVERIFY(c.listsAtRebuild.isEmpty());
    } else {
        // A refused handshake is a failed channel: the stored list is shown, no connection reaches the peer.
        QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
        QVERIFY(!c.channelOpen());
        QCOMPARE(c.server.connectionCount(), 0);
        QCOMPARE(dump(c.app.store.listSwitches()), dump(listOf(kStoredList)));
    }
}

void TestChannel::tokenIsOneQueryValue_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("plain") << QStringLiteral("abc123");
    QTest::newRow("query characters") << QStringLiteral("a&b#c% d");
    QTest::newRow("looks like more parameters") << QStringLiteral("x&device=7&token=y");
    QTest::newRow("plus, slash, equals, question mark") << QStringLiteral("x=y+z/w?v");
    QTest::newRow("already percent-encoded") << QStringLiteral("%41%2");
    QTest::newRow("non-ASCII") << QStringLiteral("توکن-۱۲");
}

void TestChannel::tokenIsOneQueryValue()
{
    QFETCH(QString, token);
    // Every message of the channel code, debug ones included, is captured to be sure the token never shows.
    static QStringList logged;
    logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("lumivoke.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
    const auto restoreLogging = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });

    Client c;
    QVERIFY(c.ok);
    c.app.ctx.session.appToken = token;
    auto connect = c.app.channel.ConnectToServer();
    QVERIFY(waitFor(connect));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 1; }, kWaitMs));

    const QUrl url = c.server.requestUrl(0);
    QCOMPARE(url.path(), QStringLiteral("/ws"));
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).first, QStringLiteral("device"));
    QCOMPARE(items.at(0).second, QStringLiteral("0"));
    QCOMPARE(items.at(1).first, QStringLiteral("token"));
    QCOMPARE(items.at(1).second, token);

    QVERIFY(!logged.isEmpty());
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
    for (const QString &line : std::as_const(logged)) {
        QVERIFY2(!line.contains(token) && !line.contains(encoded), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("wss://")), qPrintable(line));
    }
}

void TestChannel::peerFailureRestoresAndReconnects_data()
{
    QTest::addColumn<bool>("abrupt");
    QTest::addColumn<bool>("throttlePassed");
    QTest::newRow("closed, within the throttle: the tick reconnects") << false << false;
    QTest::newRow("closed, throttle passed: reconnects by itself") << false << true;
    QTest::newRow("dropped, within the throttle: the tick reconnects") << true << false;
    QTest::newRow("dropped, throttle passed: reconnects by itself") << true << true;
}

void TestChannel::peerFailureRestoresAndReconnects()
{
    QFETCH(bool, abrupt);
    QFETCH(bool, throttlePassed);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    QVERIFY(c.app.store.listSwitches().empty());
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
    QCOMPARE(dump(c.app.store.listSwitches()), dump(listOf(kStoredList)));
    QCOMPARE(c.listsAtRebuild.last(), dump(listOf(kStoredList)));
    QVERIFY(!QCoro::waitFor(c.app.channel.GetSwitches())); // nothing can be sent on the failed channel

    if (throttlePassed) {
        QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
    } else {
        QTest::qWait(kQuietMs);
        QCOMPARE(c.server.connectionCount(), 1);
        c.advance(400);
        auto tick = c.app.channel.serviceTick();
        QVERIFY(waitFor(tick));
        QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
    }
    QCOMPARE(c.listsAtRebuild.size(), 1);
    QCOMPARE(QUrlQuery(c.server.requestUrl(1)).queryItemValue(QStringLiteral("token")), kToken);
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen(); }, kWaitMs));
    QVERIFY(c.server.sendText(QStringLiteral("1"), 1));
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected(); }, kWaitMs));
}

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
        << QStringLiteral(R"({"command":"ongetswitches","data":{"id":1}})");
    QTest::newRow("device list without data") << QStringLiteral(R"({"command":"ongetswitches"})");
}

void TestChannel::badTextClosesWithoutRestore()
{
    QFETCH(QString, text);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    const json::array shown = listOf(QStringLiteral(R"({"data":[{"id":1,"name":"live"}]})"));
    c.app.setList(shown);
    c.listsAtRebuild.clear();
    c.advance(400); // a reconnection would be allowed, so none must follow

    QVERIFY(c.server.sendText(text));
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(0); }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QVERIFY(!c.app.channel.socketConnected());
    QTest::qWait(kQuietMs);
    QCOMPARE(c.listsAtRebuild.size(), 1);
    QCOMPARE(dump(c.app.store.listSwitches()), dump(shown)); // not restored
    QCOMPARE(c.server.connectionCount(), 1);
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(kStoredList));
}

void TestChannel::otherCommandsOnlyRebuild_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty object") << QStringLiteral("{}");
    QTest::newRow("another command") << QStringLiteral(
        R"({"command":"onupdatevalue","data":{"id":5,"value":1}})");
    QTest::newRow("a similar command") << QStringLiteral(R"({"command":"ongetswitches2","data":[]})");
    QTest::newRow("no command") << QStringLiteral(R"({"data":[{"id":9}]})");
    QTest::newRow("command not a string") << QStringLiteral(R"({"command":1,"data":[]})");
}

void TestChannel::otherCommandsOnlyRebuild()
{
    QFETCH(QString, text);
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    const json::array shown = listOf(QStringLiteral(R"({"data":[{"id":1,"name":"live"}]})"));
    c.app.setList(shown);
    const quint64 generation = c.app.store.generation();
    c.listsAtRebuild.clear();

    QVERIFY(c.server.sendText(text));
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QTest::qWait(50);
    QCOMPARE(c.listsAtRebuild.size(), 1);
    QCOMPARE(dump(c.app.store.listSwitches()), dump(shown));
    QCOMPARE(c.app.store.generation(), generation);
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::nullopt);
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(c.server.isOpen(0));
}

void TestChannel::deviceListIsStoredAndShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("compact") << QStringLiteral(
        R"({"command":"ongetswitches","data":[{"id":1,"key":"k1","value":1},{"id":2,"key":"k2","value":0}]})");
    QTest::newRow("spaced, other key order, extra keys, Persian")
        << QStringLiteral("{ \"data\" : [ {\"id\": 3, \"name\": \"لامپ حیاط\", \"v\": 1.0} ],\n "
                          "\"command\":\"ongetswitches\", \"x\":null }");
    QTest::newRow("empty list") << QStringLiteral(R"({"command":"ongetswitches","data":[]})");
}

void TestChannel::deviceListIsStoredAndShown()
{
    QFETCH(QString, text);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    c.app.setList(listOf(kStoredList));
    const quint64 generation = c.app.store.generation();
    c.listsAtRebuild.clear();

    QVERIFY(c.server.sendText(text));
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QVERIFY(c.settle());
    const QString expected = dump(listOf(text));
    QCOMPARE(dump(c.app.store.listSwitches()), expected);
    QVERIFY(c.app.store.generation() > generation);
    QCOMPARE(c.listsAtRebuild.first(), expected);
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(text)); // exactly as received
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(c.server.isOpen(0));
}

void TestChannel::deviceListsKeepArrivalOrder()
{
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    QStringList lists;
    for (int i = 1; i <= 5; ++i)
        lists << QStringLiteral(R"({"command":"ongetswitches","data":[{"id":%1}]})").arg(i);
    // Sent back to back: they arrive while the first one's write may still be running.
    for (const QString &l : std::as_const(lists)) {
        QVERIFY(c.server.sendText(l));
        QVERIFY(c.server.sendText(QStringLiteral("1")));
    }
    QVERIFY(QTest::qWaitFor([&] { return c.listsAtRebuild.contains(dump(listOf(lists.last()))); }, kWaitMs));
    QVERIFY(c.settle());
    QCOMPARE(dump(c.app.store.listSwitches()), dump(listOf(lists.last())));
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(lists.last()));
    // Every rebuild saw the lists in the order they came.
    QStringList seen = c.listsAtRebuild;
    seen.removeDuplicates();
    seen.removeAll(QStringLiteral("[]"));
    QStringList sent;
    for (const QString &l : std::as_const(lists))
        sent << dump(listOf(l));
    QCOMPARE(seen, sent);
}

namespace {

// A list message of `boards` boards with three relays each, about 500 bytes a board. ASCII only: the
// scripted peer splits a long text into frames anywhere, and Qt 6.4 refuses a character split in two.
QString bigList(int boards, int tag)
{
    json::array data;
    for (int b = 0; b < boards; ++b) {
        for (int r = 0; r < 3; ++r) {
            json::object e;
            e["Id"] = b * 10 + r;
            e["Key"] = "relay-key-" + std::to_string(b) + "-" + std::to_string(r);
            e["Name"] = "Relay" + std::to_string(r + 1);
            e["Description"] = "relay " + std::to_string(r + 1) + " of board " + std::to_string(b);
            e["Value"] = std::to_string(tag % 2);
            e["DeviceId"] = b;
            e["Device.Id"] = b;
            e["Device.Key"] = "board-" + std::to_string(b);
            e["Device.Name"] = "board " + std::to_string(b);
            data.push_back(std::move(e));
        }
    }
    json::object message;
    message["command"] = "ongetswitches";
    message["data"] = std::move(data);
    return QString::fromStdString(json::serialize(message));
}

} // namespace

void TestChannel::listsBehindANewerOneAreNotRead()
{
    // A list replaces the whole previous one: lists that arrive while a large one is being read are not
    // all read and applied in turn; only the newest of them is.
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    QSignalSpy arrived(&c.app.channel, &Channel::deviceListArrived);
    const QString large = bigList(6000, 0); // read on a worker thread, long enough for the rest to arrive
    QStringList small;
    for (int i = 1; i <= 3; ++i)
        small << QStringLiteral(R"({"command":"ongetswitches","data":[{"Device.Id":%1}]})").arg(i);
    QVERIFY(c.server.sendText(large));
    for (const QString &l : std::as_const(small))
        QVERIFY(c.server.sendText(l));

    QVERIFY(QTest::qWaitFor([&] { return dump(c.app.store.listSwitches()) == dump(listOf(small.last())); },
                            kWaitMs));
    QVERIFY(c.settle());
    QCOMPARE(arrived.count(), 2); // the large list, then the newest small one
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(small.last()));
}

void TestChannel::repeatedListIsNotWrittenAgain()
{
    // The service sends the same list over and over: it is stored once, not rewritten each time.
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    const QString list = bigList(3, 1);
    const QString stored = QDir(c.app.ctx.configDir).filePath(QStringLiteral("preferences.d/devices.txt"));
    const auto inode = [&] {
        struct stat st = {};
        return ::stat(QFile::encodeName(stored).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
    };
    QSignalSpy arrived(&c.app.channel, &Channel::deviceListArrived);
    QVERIFY(c.server.sendText(list));
    QVERIFY(QTest::qWaitFor([&] { return inode() != -1; }, kWaitMs));
    const qint64 first = inode();
    for (int i = 0; i < 5; ++i)
        QVERIFY(c.server.sendText(list));
    QVERIFY(c.settle());
    QTest::qWait(kQuietMs);
    QCOMPARE(inode(), first);
    QCOMPARE(arrived.count(), 1);

    // A different list is written.
    const QString other = bigList(3, 2);
    QVERIFY(c.server.sendText(other));
    QVERIFY(QTest::qWaitFor([&] { return inode() != first; }, kWaitMs));
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(other));
}

// A list of boards that can be summarised (with chip and MAC), `boards` of them, relay values from `tag`.
QString boardList(int boards, int tag)
{
    json::array data;
    for (int b = 1; b <= boards; ++b) {
        for (int r = 1; r <= 3; ++r) {
            json::object e;
            e["Id"] = b * 10 + r;
            e["Key"] = "relay-key-" + std::to_string(b * 10 + r);
            e["Name"] = "Relay" + std::to_string(r);
            e["Description"] = "relay " + std::to_string(r) + " of board " + std::to_string(b);
            e["Value"] = std::to_string(tag % 2);
            e["DeviceId"] = b;
            e["Device.Id"] = b;
            e["Device.Key"] = "board-" + std::to_string(b);
            e["Device.Chip"] = std::to_string(1000 + b);
            e["Device.Mac"] = "AA:00:00:00:00:" + std::to_string(b % 100);
            e["Device.Name"] = "board " + std::to_string(b);
            e["Device.Connected"] = 1;
            data.push_back(std::move(e));
        }
    }
    return QString::fromStdString(json::serialize(json::object{{"command", "ongetswitches"}, {"data", data}}));
}

void TestChannel::repeatedListTouchesNoRow_data()
{
    QTest::addColumn<int>("boards");
    QTest::newRow("small list, read on the UI thread") << 3;
    QTest::newRow("large list, read on a worker") << 400;
}

void TestChannel::repeatedListTouchesNoRow()
{
    // The same list again: the store keeps its list, the rows are neither reset nor rebuilt nor changed,
    // and the boards are not grouped again; the page is only refreshed.
    QFETCH(int, boards);
    Client c;
    QVERIFY(c.ok);
    c.app.state->show(true, QStringLiteral("Devices"));
    QVERIFY(c.bringUp());
    const QString list = boardList(boards, 1);
    QVERIFY(c.server.sendText(list));
    DeviceListModel *rows = c.app.state->deviceList()->devices();
    QVERIFY(QTest::qWaitFor([&] { return rows->rowCount() == boards; }, kWaitMs));
    const quint64 generation = c.app.store.generation();

    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy arrived(&c.app.channel, &Channel::deviceListArrived);
    const int rebuildsBefore = int(c.listsAtRebuild.size());
    for (int i = 0; i < 3; ++i)
        QVERIFY(c.server.sendText(list));
    QVERIFY(c.settle());
    // The page was refreshed; how often depends on timing: a repeat that waits behind another one is
    // not even read.
    QVERIFY(c.listsAtRebuild.size() > rebuildsBefore);
    QCOMPARE(c.app.store.generation(), generation);
    QCOMPARE(arrived.count(), 0);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(changed.count(), 0);

    // A list that differs in one relay changes no board row either (the boards are the same), but it
    // is a new list.
    QVERIFY(c.server.sendText(boardList(boards, 2)));
    QVERIFY(QTest::qWaitFor([&] { return c.app.store.generation() != generation; }, kWaitMs));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
}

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
    c.app.state->setDeviceConnected(deviceConnected);
    c.listsAtRebuild.clear();

    QVERIFY(c.server.sendText(pong));
    QVERIFY(c.settle());                  // the pong has been handled when the marker after it rebuilds
    QCOMPARE(c.listsAtRebuild.size(), 1); // only the marker rebuilt: a pong is no command message
    c.app.channel.SendData(QStringLiteral("after"));
    QVERIFY(QTest::qWaitFor([&] { return c.server.received(QStringLiteral("after")) == 1; }, kWaitMs));
    QCOMPARE(c.server.texts(0), asksForList ? QStringList() << kGetSwitches << QStringLiteral("after")
                                            : QStringList() << QStringLiteral("after"));
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(c.server.isOpen(0));
}

void TestChannel::replacedChannelClosingChangesNothing()
{
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    auto first = c.app.channel.ConnectToServer();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.channelOpen() && c.server.isOpen(0); }, kWaitMs));
    // The first channel never says anything; after the throttle a tick replaces it.
    c.listsAtRebuild.clear();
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
    QVERIFY(c.listsAtRebuild.isEmpty());
    QVERIFY(c.app.store.listSwitches().empty()); // nothing restored
    QCOMPARE(c.server.connectionCount(), 2);
    QVERIFY(c.server.isOpen(1));
    // The current channel still works.
    c.app.channel.SendData(QStringLiteral("still here"));
    QVERIFY(
        QTest::qWaitFor([&] { return c.server.texts(1).contains(QStringLiteral("still here")); }, kWaitMs));
}

void TestChannel::refusedConnectionWaitsForTheThrottle()
{
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    c.server.refuse = true;
    auto first = c.app.channel.serviceTick();
    QVERIFY(waitFor(first));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 1 && !c.server.isOpen(0); }, kWaitMs));
    // The refused channel is handled like a closed one: the stored list is shown.
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QCOMPARE(dump(c.app.store.listSwitches()), dump(listOf(kStoredList)));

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
    c.app.channel.CloseChannel();
    auto signIn = c.app.channel.ConnectToServer();
    QVERIFY(waitFor(signIn));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2 && c.server.isOpen(1); }, kWaitMs));
    c.app.channel.CloseChannel();
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(1); }, kWaitMs));
    c.server.refuse = true;
    auto refused = c.app.channel.ConnectToServer();
    QVERIFY(waitFor(refused));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 3; }, kWaitMs));

    // From that refusal on, the throttle counts again.
    c.server.refuse = false;
    c.advance(400);
    auto later = c.app.channel.serviceTick();
    QVERIFY(waitFor(later));
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 4 && c.server.isOpen(3); }, kWaitMs));
}

void TestChannel::silence_data()
{
    QTest::addColumn<bool>("peerAnswers");
    QTest::newRow("peer answers every ping") << true;
    QTest::newRow("peer stays silent") << false;
}

void TestChannel::silence()
{
    QFETCH(bool, peerAnswers);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    ChannelProbe::switchesRequested(c.app.channel) = true;
    c.server.silent = !peerAnswers;
    c.advance(400);
    c.listsAtRebuild.clear();
    const int limit = c.app.ctx.timing.silentTicksLimit;

    // As many ticks as the limit allows: each pings, and the channel stays up whatever the peer does.
    for (int i = 1; i <= limit; ++i) {
        QVERIFY(c.tick(i));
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
        QVERIFY(c.app.store.listSwitches().empty());
        QCOMPARE(c.server.received(QStringLiteral("0")), limit + 4);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() == 2; }, kWaitMs));
        QVERIFY(!c.server.isOpen(0));
        QCOMPARE(c.server.texts(0).count(QStringLiteral("0")), limit); // no ping on the tick that gave it up
        QCOMPARE(dump(c.app.store.listSwitches()), dump(listOf(kStoredList)));
        QCOMPARE(c.listsAtRebuild.size(), 1);
        QCOMPARE(c.listsAtRebuild.last(), dump(listOf(kStoredList)));
    }
}

void TestChannel::closeChannelForSignOut()
{
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    c.advance(400);
    c.listsAtRebuild.clear();

    c.app.channel.CloseChannel();
    QVERIFY(!c.app.channel.socket());
    QVERIFY(!c.app.channel.socketConnected());
    QVERIFY(QTest::qWaitFor([&] { return !c.server.isOpen(0); }, kWaitMs));
    QVERIFY(!QCoro::waitFor(c.app.channel.GetSwitches()));
    QTest::qWait(kQuietMs);
    QCOMPARE(c.server.connectionCount(), 1);
    QVERIFY(c.listsAtRebuild.isEmpty());
    QVERIFY(c.app.store.listSwitches().empty());
    QVERIFY(!c.server.allTexts().contains(kGetSwitches));
}

void TestChannel::serviceTimerEndToEnd()
{
    Client c;
    QVERIFY(c.ok);
    c.app.ctx.clock = [] { return QDateTime::currentDateTime(); };
    c.app.state->setDeviceConnected(false);
    const QString list = QStringLiteral(R"({"command":"ongetswitches","data":[{"id":7,"name":"relay"}]})");
    c.server.replies.insert(kGetSwitches, list);

    auto start = c.app.channel.initializeService();
    QVERIFY(waitFor(start));
    QVERIFY(ChannelProbe::serviceTimerActive(c.app.channel));

    // The timer opens the channel, pings, and the list comes back and is stored.
    QVERIFY(QTest::qWaitFor(
        [&] { return c.app.ctx.prefGet(QStringLiteral("devices")) == std::optional<QString>(list); }, kWaitMs));
    QCOMPARE(dump(c.app.store.listSwitches()), dump(listOf(list)));
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(QTest::qWaitFor([&] { return c.server.received(QStringLiteral("0")) >= 3; }, kWaitMs));
    QCOMPARE(c.server.connectionCount(), 1);

    // The peer goes quiet with the connection open: the channel is given up and the timer opens a new one.
    c.server.silent = true;
    QVERIFY(QTest::qWaitFor([&] { return c.server.connectionCount() >= 2; }, kWaitMs));
    QVERIFY(!c.server.isOpen(0));

    // The peer answers again: the new channel comes up and the list flows once more.
    c.server.silent = false;
    QVERIFY(QTest::qWaitFor([&] { return c.app.channel.socketConnected() && c.server.isOpen(); }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return c.server.texts().contains(kGetSwitches); }, kWaitMs));
}

QTEST_GUILESS_MAIN(TestChannel)
#include "tst_channel.moc"
