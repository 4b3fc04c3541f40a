// The Linux network watch against python-dbusmock's NetworkManager and logind on a private system bus:
// what NetworkManager's state means for the network, the end of a sleep, and the realtime channel
// following both (no attempt while NetworkManager says there is no network, one at once when it is back,
// the probe after a wake) against a scripted peer.
#include "app/NetworkWatch.h"
#include "support/ChannelClient.h"
#include "support/MockNetworkManager.h"

#include <memory>

using namespace channeltest;

namespace {

constexpr uint kDisconnected = 20;
constexpr uint kConnectedGlobal = 70;

} // namespace

class TestNetworkWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void networkManagerState_data();
    void networkManagerState();
    void wakeFromLogind();
    void channelFollowsTheSystem();

private:
    // logind's PrepareForSleep, as logind sends it before a sleep (true) and after it (false).
    void prepareForSleep(bool sleeping);
    bool setStateAndWait(uint state, bool available);

    std::unique_ptr<MockNetworkManager> m_nm;
    QProcess m_logind;
    std::unique_ptr<NetworkWatch> m_watch;
};

void TestNetworkWatch::initTestCase()
{
    if (const QString missing = MockNetworkManager::missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_nm = std::make_unique<MockNetworkManager>();
    QVERIFY2(m_nm->ready(), qPrintable(m_nm->error));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_nm->address);
    m_logind.setProcessEnvironment(env);
    m_logind.setStandardOutputFile(QProcess::nullDevice());
    m_logind.setStandardErrorFile(QProcess::nullDevice());
    m_logind.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                    QStringLiteral("logind")});
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_logind.state() != QProcess::NotRunning &&
                   m_nm->probe()
                       .interface()
                       ->isServiceRegistered(QStringLiteral("org.freedesktop.login1"))
                       .value();
        },
        20000));
    // The program's system bus is the private one, from its first use on.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_nm->address.toUtf8());
    m_watch = createNetworkWatch();
    QVERIFY(m_watch->isAvailable()); // the mock starts connected
}

void TestNetworkWatch::cleanupTestCase()
{
    m_watch.reset();
    if (m_logind.state() != QProcess::NotRunning) {
        m_logind.terminate();
        if (!m_logind.waitForFinished(3000))
            m_logind.kill();
        m_logind.waitForFinished(3000);
    }
    m_nm.reset();
}

void TestNetworkWatch::prepareForSleep(bool sleeping)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    m.setArguments({QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                    QStringLiteral("b"), QVariantList{sleeping}});
    const QDBusMessage reply = m_nm->probe().call(m);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

bool TestNetworkWatch::setStateAndWait(uint state, bool available)
{
    m_nm->setState(state);
    return m_nm->ready() && QTest::qWaitFor([&] { return m_watch->isAvailable() == available; }, kWaitMs);
}

void TestNetworkWatch::networkManagerState_data()
{
    QTest::addColumn<uint>("before");
    QTest::addColumn<uint>("state");
    QTest::addColumn<bool>("available");
    QTest::newRow("connected to the internet") << kDisconnected << 70u << true;
    QTest::newRow("connected, the internet not reached") << kDisconnected << 60u << true;
    QTest::newRow("connected to the local network only") << kDisconnected << 50u << true;
    QTest::newRow("disconnecting") << kConnectedGlobal << 30u << false;
    QTest::newRow("disconnected") << kConnectedGlobal << 20u << false;
    // Connecting and asleep say nothing new (Qt: "unknown"): the network is back once it is connected.
    QTest::newRow("connecting, after disconnected") << kDisconnected << 40u << false;
    QTest::newRow("connecting, after connected") << kConnectedGlobal << 40u << true;
    QTest::newRow("asleep, after connected") << kConnectedGlobal << 10u << true;
    QTest::newRow("asleep, after disconnected") << kDisconnected << 10u << false;
}

void TestNetworkWatch::networkManagerState()
{
    QFETCH(uint, before);
    QFETCH(uint, state);
    QFETCH(bool, available);
    const bool availableBefore = before == kConnectedGlobal;
    QVERIFY(setStateAndWait(before, availableBefore));
    QSignalSpy changed(m_watch.get(), &NetworkWatch::availableChanged);
    m_nm->setState(state);
    QVERIFY(m_nm->ready());
    if (available == availableBefore) {
        QTest::qWait(kQuietMs);
        QVERIFY(changed.isEmpty());
    } else {
        QVERIFY(changed.wait(kWaitMs));
        QCOMPARE(changed.at(0).at(0).toBool(), available);
    }
    QCOMPARE(m_watch->isAvailable(), available);
}

void TestNetworkWatch::wakeFromLogind()
{
    QSignalSpy woke(m_watch.get(), &NetworkWatch::woke);
    prepareForSleep(true);
    QTest::qWait(kQuietMs);
    QVERIFY(woke.isEmpty()); // going to sleep is no wake
    prepareForSleep(false);
    QVERIFY(woke.wait(kWaitMs));
    QTest::qWait(kQuietMs);
    QCOMPARE(woke.size(), 1);
}

void TestNetworkWatch::channelFollowsTheSystem()
{
    ScriptedWsServer server;
    QVERIFY(server.listen());
    AppContext ctx(channelSettings(), shortTiming());
    QDateTime now = QDateTime::currentDateTime();
    ctx.clock = [&now] { return now; };
    ctx.serverHost = server.hostAndPort();
    ctx.networkWatch = m_watch.get();
    DeviceListStore store;
    Channel channel(ctx, store);
    ctx.session.signIn({}, kToken);

    // NetworkManager says there is no network: nothing is attempted.
    QVERIFY(setStateAndWait(kDisconnected, false));
    auto attempt = channel.connectToServer();
    QVERIFY(waitFor(attempt));
    QTest::qWait(kQuietMs);
    QCOMPARE(server.connectionCount(), 0);

    // Connected again: the channel opens at once.
    QVERIFY(setStateAndWait(kConnectedGlobal, true));
    QVERIFY(QTest::qWaitFor([&] { return server.connectionCount() == 1 && server.isOpen(0); }, kWaitMs));
    QVERIFY(server.sendText(QStringLiteral("1")));
    QVERIFY(QTest::qWaitFor([&] { return channel.socketConnected() && server.received(kGetSwitches) == 1; },
                            kWaitMs));

    // A wake with a peer that no longer answers: a ping at once, then a new channel.
    server.silent = true;
    now = now.addMSecs(ctx.timing.reconnectThrottle.count());
    const qsizetype sent = server.texts(0).size();
    prepareForSleep(false);
    QVERIFY(QTest::qWaitFor([&] { return server.texts(0).size() == sent + 1; }, kWaitMs));
    QCOMPARE(server.texts(0).last(), QStringLiteral("0"));
    QVERIFY(QTest::qWaitFor([&] { return server.connectionCount() == 2; }, kWaitMs));
    QVERIFY(!server.isOpen(0));
}

QTEST_GUILESS_MAIN(TestNetworkWatch)
#include "tst_networkwatch.moc"
