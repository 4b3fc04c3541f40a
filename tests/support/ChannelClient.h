#pragma once
// A client of the realtime channel against a scripted TLS WebSocket peer, for the channel's tests.
#include "link/Channel.h"
#include "ScriptedWsServer.h"
#include "TestApp.h"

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


namespace channeltest {

inline constexpr int kWaitMs = 5000;
// How long a test waits to be sure that something does NOT happen (several reconnect delays and ticks).
inline constexpr int kQuietMs = 200;

inline const QString kToken = QStringLiteral("tok-1234");
inline const QString kGetSwitches = QStringLiteral(R"({"command":"getswitches","data":""})");
inline const QString kStoredList = QStringLiteral(
    R"({"command":"ongetswitches","data":[{"Id":11,"Name":"stored-a"},{"Id":12,"Name":"stored-b"}]})");

// The list a client keeps of a device-list message (its "data", as the client reads it).
inline DeviceList listOf(const QString &messageText)
{
    const QByteArray utf8 = messageText.toUtf8();
    const json::value v = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    return DeviceList::fromJson(v.at("data").as_array());
}

inline QString dump(const DeviceList &list)
{
    return QString::fromStdString(json::serialize(list.toJson()));
}

inline Settings channelSettings()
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
        app.ctx.session.signIn({}, kToken);
        // The shown device is online unless a test says otherwise, so pongs ask for nothing.
        app.state->setDeviceConnected(true);
        QObject::connect(app.state.get(), &PageRouter::rebuilt, app.state.get(),
                         [this] { listsAtRebuild << dump(app.store.list()); });
    }

    void advance(int ms) { now = now.addMSecs(ms); }

    bool channelOpen() const
    {
        return app.channel.socket() && app.channel.socket()->isOpen();
    }

    // Opens the channel and marks it up with a first text from the peer.
    bool bringUp()
    {
        auto task = app.channel.connectToServer();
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

} // namespace channeltest
