// Back to a live list when the network comes back or the computer wakes.
//
// Starts a private system bus with python-dbusmock's NetworkManager and logind on it, lumivoke-sim with an
// account of `boards` boards behind a TCP relay of this program's, signs in once into a scratch
// configuration folder, and starts the `lumivoke` binary on that bus until it shows the live list. Then,
// `runs` times each, with the client's last connection attempt older than its 30 s throttle:
//
// - network back: NetworkManager says "disconnected", the relay drops the channel, and once the window
//   shows it down NetworkManager says "connected": the time from there to the first frame that shows the
//   live list again (target 1 s median);
// - wake: the relay keeps the channel's connection open but passes nothing on any more (a link that died
//   while the computer slept), and logind says PrepareForSleep(false): the time from there to the first
//   frame that shows the live list over a new channel (target 2.5 s median; the client's probe waits 2 s).
//
// The client reports its frames with "lumivoke.frames" on (app/main.cpp). Prints a table, and one
// "@figure" line per figure and run for scripts/bench.
// Usage: bench_reconnect [runs=3] [boards=300]   (needs a display: run under xvfb-run -a)
#include "app/PageRouter.h"
#include "core/AppContext.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"
#include "support/MockNetworkManager.h"

#include "BenchSeed.h"
#include "BenchSignIn.h"
#include "BenchSim.h"
#include "BenchStats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <vector>

namespace {

constexpr double kNetworkBackTargetMs = 1000;
constexpr double kWakeTargetMs = 2500;
constexpr int kLimitMs = 60000;
// The client's throttle, and a margin: the last attempt is older than this when a sample starts.
constexpr qint64 kThrottleNs = 31'000'000'000;
constexpr uint kDisconnected = 20;
constexpr uint kConnectedGlobal = 70;

// Passes bytes between the client and the sim's cloud port, one pair of sockets per connection, TLS and
// all; it can drop every connection, or keep them open and pass nothing more on them.
class Relay : public QObject
{
public:
    explicit Relay(quint16 target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                pair(client);
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    void dropAll()
    {
        for (const Pair &p : std::as_const(m_pairs)) {
            if (p.client)
                p.client->abort();
            if (p.upstream)
                p.upstream->abort();
        }
        m_pairs.clear();
    }
    // The connections open now pass nothing on from here on; new ones pass as before.
    void freezeAll()
    {
        for (Pair &p : m_pairs)
            p.frozen->store(true);
    }

private:
    struct Pair
    {
        QPointer<QTcpSocket> client, upstream;
        std::shared_ptr<std::atomic<bool>> frozen;
    };

    void pair(QTcpSocket *client)
    {
        auto *upstream = new QTcpSocket(this);
        client->setParent(this);
        auto frozen = std::make_shared<std::atomic<bool>>(false);
        auto pass = [frozen](QTcpSocket *from, QTcpSocket *to) {
            connect(from, &QTcpSocket::readyRead, to, [from, to, frozen] {
                const QByteArray bytes = from->readAll();
                if (!frozen->load())
                    to->write(bytes);
            });
            connect(from, &QTcpSocket::disconnected, to, [to, frozen] {
                if (!frozen->load())
                    to->disconnectFromHost();
            });
        };
        pass(client, upstream);
        pass(upstream, client);
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
        m_pairs << Pair{client, upstream, frozen};
    }

    QTcpServer m_server;
    quint16 m_target;
    QList<Pair> m_pairs;
};

struct Frame
{
    qint64 ns = 0;
    int rows = 0;
    bool fresh = false;
};

// The client's standard error, read as it comes: its frames and the channel's attempts.
class ClientLog
{
public:
    void read(const QByteArray &bytes)
    {
        static const QRegularExpression frameLine(QStringLiteral(
            R"(^lumivoke\.frames: frame (\d+) rss \d+ screen (\S+) rows (-?\d+) fresh ([01]))"));
        m_buffer += bytes;
        qsizetype newline;
        while ((newline = m_buffer.indexOf('\n')) >= 0) {
            const QString text = QString::fromUtf8(m_buffer.left(newline));
            m_buffer.remove(0, newline + 1);
            lines << text;
            if (lines.size() > 60)
                lines.removeFirst();
            if (text.startsWith(QLatin1String("lumivoke.link: opening channel")))
                lastAttemptNs = steadyNs();
            else if (text.startsWith(QLatin1String("lumivoke.link: the network has gone")))
                networkGone = true;
            const QRegularExpressionMatch m = frameLine.match(text);
            if (m.hasMatch() && m.captured(2) == QLatin1String("DeviceListPage"))
                frames.push_back(
                    {m.captured(1).toLongLong(), m.captured(3).toInt(), m.captured(4) == QLatin1String("1")});
        }
    }
    // The first frame after `sinceNs` that shows the live list of `rows` rows; with `downFirst`, only after
    // one that showed it not live.
    std::optional<Frame> liveAgain(qint64 sinceNs, int rows, bool downFirst) const
    {
        bool down = !downFirst;
        for (const Frame &f : frames) {
            if (f.ns < sinceNs)
                continue;
            if (!f.fresh)
                down = true;
            else if (down && f.rows >= rows)
                return f;
        }
        return std::nullopt;
    }
    bool showsLive(int rows) const
    {
        return !frames.empty() && frames.back().fresh && frames.back().rows >= rows;
    }
    bool showsDown() const { return !frames.empty() && !frames.back().fresh; }

    std::vector<Frame> frames;
    QStringList lines; // the last ones, for a failure's report
    qint64 lastAttemptNs = 0;
    bool networkGone = false;

private:
    QByteArray m_buffer;
};

void figure(const char *key, double value, const char *unit, const char *op, double bound)
{
    std::printf("@figure %s %.3f %s %s %.3f\n", key, value, unit, op, bound);
}

void row(const char *name, const std::vector<double> &v, double target)
{
    const double med = median(v);
    std::printf("  %-52s median %8.1f ms  (min %.1f, max %.1f, %zu runs)  target <= %.0f: %s\n", name, med,
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), v.size(),
                target, med <= target ? "holds" : "MISSED");
}

bool emitPrepareForSleep(MockNetworkManager &bus, bool sleeping)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    m.setArguments({QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                    QStringLiteral("b"), QVariantList{sleeping}});
    return bus.probe().call(m).type() == QDBusMessage::ReplyMessage;
}

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished(3000);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumivoke.*.debug=false"));
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    const int boards = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 300;

    if (const QString missing = MockNetworkManager::missingTools(); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    MockNetworkManager nm;
    if (!nm.ready()) {
        std::fprintf(stderr, "%s\n", qPrintable(nm.error));
        return 1;
    }
    QProcessEnvironment busEnv = QProcessEnvironment::systemEnvironment();
    busEnv.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), nm.address);
    QProcess logind;
    logind.setProcessEnvironment(busEnv);
    logind.setStandardOutputFile(QProcess::nullDevice());
    logind.setStandardErrorFile(QProcess::nullDevice());
    logind.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                  QStringLiteral("logind")});
    if (!runUntil(20000, [&] {
            return nm.probe()
                .interface()
                ->isServiceRegistered(QStringLiteral("org.freedesktop.login1"))
                .value();
        })) {
        std::fprintf(stderr, "the mock logind did not come up\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString seedPath = dir.filePath(QStringLiteral("seed.json"));
    if (!writeSeed(seedPath, boards))
        return 1;
    QProcess sim;
    sim.setStandardErrorFile(QProcess::nullDevice());
    const std::optional<quint16> simPort = startBenchSim(sim, seedPath);
    if (!simPort)
        return 1;
    // The sim's request log is not read.
    sim.setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&sim] { sim.readAllStandardOutput(); });
    Relay relay(*simPort);
    if (!relay.listen())
        return 1;
    const QString host = QStringLiteral("localhost:%1").arg(relay.port());
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/Lumivoke/Lumivoke"));
    {
        QFile settings(home + QStringLiteral("/Lumivoke/Lumivoke/settings.ini"));
        settings.open(QIODevice::WriteOnly);
        settings.write("[cloud]\nhost=" + host.toUtf8() + "\ncaCertificates=" LUMIVOKE_CERT_DIR "/ca.pem\n");
    }
    if (!storeBenchLogin(home, host, kLimitMs)) {
        std::fprintf(stderr, "sign-in against the sim failed\n");
        return 1;
    }

    QProcess client;
    QProcessEnvironment env = busEnv;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("lumivoke.frames.info=true\nlumivoke.link.info=true"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    client.setProcessEnvironment(env);
    client.setStandardOutputFile(QProcess::nullDevice());
    ClientLog log;
    QObject::connect(&client, &QProcess::readyReadStandardError,
                     [&] { log.read(client.readAllStandardError()); });
    client.start(QStringLiteral(LUMIVOKE_APP_BINARY), {});
    if (!runUntil(kLimitMs, [&] { return log.showsLive(boards); })) {
        std::fprintf(stderr, "the client did not show the live list\n");
        return 1;
    }

    auto fail = [&](const char *what) {
        std::fprintf(stderr, "%s within %d s; the client's last lines:\n%s\n", what, kLimitMs / 1000,
                     qPrintable(log.lines.join(QLatin1Char('\n'))));
        return 1;
    };
    auto waitForThrottle = [&] {
        runUntil(kLimitMs, [&] { return steadyNs() - log.lastAttemptNs >= kThrottleNs; });
    };
    std::vector<double> networkBack, wake;
    for (int i = 0; i < runs; ++i) {
        // The network goes, and the channel with it.
        log.networkGone = false;
        nm.setState(kDisconnected);
        if (!runUntil(kLimitMs, [&] { return log.networkGone; }))
            return fail("the network did not go");
        relay.dropAll();
        if (!runUntil(kLimitMs, [&] { return log.showsDown(); }))
            return fail("the channel did not go");
        waitForThrottle();
        const qint64 back = steadyNs();
        nm.setState(kConnectedGlobal);
        if (!runUntil(kLimitMs, [&] { return log.liveAgain(back, boards, false).has_value(); }))
            return fail("network back: no live list");
        networkBack.push_back((log.liveAgain(back, boards, false)->ns - back) / 1e6);

        // The computer slept; the channel's link did not survive it.
        waitForThrottle();
        relay.freezeAll();
        const qint64 woke = steadyNs();
        if (!emitPrepareForSleep(nm, false))
            return 1;
        if (!runUntil(kLimitMs, [&] { return log.liveAgain(woke, boards, true).has_value(); }))
            return fail("wake: no live list");
        wake.push_back((log.liveAgain(woke, boards, true)->ns - woke) / 1e6);
    }
    stop(client);
    relay.dropAll();
    stop(sim);
    stop(logind);

    std::printf("bench_reconnect: %d boards, %d runs each, the last attempt older than the throttle\n",
                boards, runs);
    row("network back -> live list on screen", networkBack, kNetworkBackTargetMs);
    row("wake (channel dead) -> live list on screen", wake, kWakeTargetMs);
    for (double v : networkBack)
        figure("reconnect.network_back_to_live_list", v, "ms", "le", kNetworkBackTargetMs);
    for (double v : wake)
        figure("reconnect.wake_to_live_list", v, "ms", "le", kWakeTargetMs);
    return 0;
}
