// The client under a flood of device lists. Starts lumivoke-sim (a separate process) with an account of N
// boards, signs in with the window shown, waits for the first list, and then has the sim flood the channel
// in bursts:
//   - different lists: each differs from the one before (relays toggling),
//   - the same list over and over,
//   - different lists whose first board has a huge description.
// For each burst it measures, from the burst's start until the shown list has caught up:
//   - the longest stall of the event loop (a 4 ms timer that should fire on time),
//   - the longest interval between two rendered frames (the scene is kept animating),
// and also how far the shown list lags behind (from the burst's end, as the sim tells it, until the list
// the page was last built from is the last one sent), and the resident memory before the burst, right
// after it and after 5 s idle. Targets are printed beside the figures; a missed target is reported, not
// failed. The exit status is non-zero only when the client fails (no list, no channel, the sim gone).
// Usage: bench_flood [boards=100] [rate=1000] [seconds=10] [hugeBytes=20000000]   (run under xvfb-run -a)
// Each of a board's three relay entries repeats its description, so a list is a little over three times
// hugeBytes: from about 22 MB on, the client refuses the list as larger than its 64 MiB limit.
#include "app/PageRouter.h"
#include "app/PlatformPorts.h"
#include "core/AppContext.h"
#include "core/MemoryTuning.h"
#include "core/Preferences.h"
#include "core/TokenProtector.h"
#include "devices/DeviceListModel.h"
#include "link/Channel.h"
#include "link/DeviceListMessage.h"
#include "link/DeviceListStore.h"

#include "BenchClient.h"
#include "BenchMemory.h"
#include "BenchSeed.h"
#include "BenchSim.h"

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

namespace {

constexpr qint64 kStallTargetMs = 1000;
constexpr qint64 kCatchUpTargetMs = 2000;
constexpr double kMemoryTargetMb = 50;
constexpr int kIdleMs = 5000;
constexpr int kCatchUpLimitMs = 30000;

// Milliseconds of the clock the sim stamps the end of a flood with (CLOCK_MONOTONIC on Linux).
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The serial a flood list carries: its relays' values, lowest bit on the first relay (as the sim writes).
quint64 serialOf(const DeviceList &list)
{
    quint64 serial = 0;
    for (size_t i = 0; i < list.size() && i < 64; ++i) {
        if (list.at(i).string(ListField::Value) == "1")
            serial |= quint64(1) << i;
    }
    return serial;
}

// Runs the event loop for `ms` or until `done` holds. It sleeps while there is nothing to do (the 4 ms
// ticker wakes it), so that the benchmark leaves the processor to the client's threads and the sim.
template <typename Done> bool runUntil(int ms, Done done)
{
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

const char *verdict(bool met)
{
    return met ? "ok" : "MISSED";
}

// Whether a description of `shown` bytes is one of `sent` bytes as the client keeps it: whole, or cut at a
// character boundary (at most 3 bytes short) to kMaxListTextBytes.
bool keptDescription(size_t shown, qint64 sent)
{
    const size_t kept = std::min(size_t(sent), kMaxListTextBytes);
    return shown <= kept && shown + 4 > kept;
}

struct FloodEnd
{
    qint64 made = 0, sent = 0, skipped = 0, late = 0;
    quint64 lastSerial = 0;
    qint64 endedAt = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    tuneAllocatorForLargeTexts(); // as the app does
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int boards = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int rate = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const int seconds = argc > 3 ? QByteArray(argv[3]).toInt() : 10;
    const qint64 hugeBytes = argc > 4 ? QByteArray(argv[4]).toLongLong() : 20'000'000;
    if (boards <= 0 || rate <= 0 || seconds <= 0 || hugeBytes <= 0) {
        std::fprintf(stderr, "usage: bench_flood [boards] [rate] [seconds] [hugeBytes], all positive\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString seedPath = dir.filePath(QStringLiteral("seed.json"));
    if (!writeSeed(seedPath, boards))
        return 1;

    // Free ports, read back from the sim's first line; floods are started by lines on its input.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::optional<quint16> simPort =
        startBenchSim(sim, seedPath, {QStringLiteral("--flood-stdin")});
    if (!simPort)
        return 1;
    QByteArray simOut;

    // The ends of floods, as the sim reports them on its output.
    QList<FloodEnd> ends;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] {
        simOut += sim.readAllStandardOutput();
        static const QRegularExpression line(QStringLiteral(
            R"(flood ended: made (\d+), sent (\d+), skipped (\d+), late (\d+), last serial (\d+), at (-?\d+) ms)"));
        qsizetype newline;
        while ((newline = simOut.indexOf('\n')) >= 0) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(simOut.left(newline)));
            simOut.remove(0, newline + 1);
            if (m.hasMatch())
                ends << FloodEnd{m.captured(1).toLongLong(),  m.captured(2).toLongLong(),
                                 m.captured(3).toLongLong(),  m.captured(4).toLongLong(),
                                 m.captured(5).toULongLong(), m.captured(6).toLongLong()};
        }
    });

    BenchClient client(QStringLiteral("localhost:%1").arg(*simPort), dir.path());
    if (!client.signIn())
        return 1;
    AppContext &ctx = client.ctx;
    DeviceListStore &store = client.store;
    Channel &channel = client.channel;
    PageRouter &state = *client.state;
    QQuickWindow *window = client.window;

    // Keep rendering so every frame interval is measured.
    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = -1, maxFrameGap = 0;
    bool measuring = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && lastFrame >= 0)
            maxFrameGap = std::max(maxFrameGap, now - lastFrame);
        lastFrame = now;
        window->update();
    });
    qint64 lastTick = -1, maxStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && lastTick >= 0)
            maxStall = std::max(maxStall, now - lastTick - 4'000'000);
        lastTick = now;
    });
    ticker.start(4);

    // The list on screen: the one the page was last built from, and when it was built.
    quint64 generation = store.generation();
    quint64 shownSerial = 0;
    size_t shownDescriptionBytes = 0; // of the first board, in the list as it came
    qint64 shownAt = 0;
    int shownLists = 0;
    QObject::connect(&state, &PageRouter::rebuilt, [&] {
        if (store.generation() == generation)
            return;
        generation = store.generation();
        shownSerial = serialOf(store.list());
        shownDescriptionBytes =
            store.list().empty() ? 0
                                 : store.list().at(0).string(ListField::BoardDescription).value_or("").size();
        shownAt = steadyMs();
        ++shownLists;
    });
    DeviceListModel *rows = state.deviceList()->devices();
    auto longestShownDescription = [rows] {
        qsizetype longest = 0;
        for (int row = 0; row < rows->rowCount(); ++row)
            longest = std::max(
                longest, rows->data(rows->index(row), DeviceListModel::DescriptionRole).toString().size());
        return longest;
    };

    if (!runUntil(60000, [&] { return rows->rowCount() >= boards; })) {
        std::fprintf(stderr, "the list did not arrive\n");
        return 1;
    }
    std::printf("boards %d, %d lists a second for %d s per burst; resident memory after the first list: "
                "%.1f MB\n",
                boards, rate, seconds, residentMiB());
    std::fflush(stdout);

    struct Burst
    {
        const char *name;
        QByteArray options;
        qint64 description = 0; // bytes of the first board's description the burst gives it (the client
                                // keeps at most kMaxListTextBytes of it)
    };
    const QByteArray flood = "--flood " + QByteArray::number(rate) + ',' + QByteArray::number(seconds);
    const QList<Burst> bursts = {
        {"different lists", flood},
        {"same list", flood + " --flood-same"},
        {"huge description", flood + " --huge-description " + QByteArray::number(hugeBytes), hugeBytes},
    };
    for (const Burst &burst : bursts) {
        // A channel that is up and has sent its list, and a quiet moment before the burst.
        if (!runUntil(30000, [&] { return channel.socketConnected() && channel.hasFreshList(); })) {
            std::fprintf(stderr, "%s: the channel is not up\n", burst.name);
            return 1;
        }
        runUntil(1000, [] { return false; });
        const double before = residentMiB();
        const int shownBefore = shownLists;
        const qsizetype endsBefore = ends.size();
        maxStall = maxFrameGap = 0;
        lastTick = lastFrame = -1;
        measuring = true;
        sim.write(burst.options + '\n');

        if (!runUntil(seconds * 1000 + 60000, [&] { return ends.size() > endsBefore; })) {
            std::fprintf(stderr, "%s: the sim did not report the flood's end\n", burst.name);
            return 1;
        }
        const double after = residentMiB();
        const FloodEnd end = ends.last();
        if (end.made == 0) {
            std::fprintf(stderr, "%s: the sim found no channel to flood\n", burst.name);
            return 1;
        }
        const bool caughtUp = runUntil(kCatchUpLimitMs, [&] {
            return shownSerial == end.lastSerial &&
                   (burst.description == 0 || keptDescription(shownDescriptionBytes, burst.description));
        });
        measuring = false;
        // The last list can be on screen before the sim has ended the burst (the same list is from the
        // start).
        const qint64 lag = std::max<qint64>(0, shownAt - end.endedAt);
        const qsizetype longestDescription = longestShownDescription();
        runUntil(kIdleMs, [] { return false; });
        const double idle = residentMiB();

        const bool stallOk = maxStall / 1'000'000 < kStallTargetMs;
        const bool lagOk = caughtUp && lag <= kCatchUpTargetMs;
        const bool memoryOk = idle - before <= kMemoryTargetMb;
        std::printf("%-16s | lists made %lld, skipped %lld (backed up), late %lld; shown %d | "
                    "longest stall %.1f ms (< %lld: %s) | longest frame gap %.1f ms | ",
                    burst.name, (long long)end.made, (long long)end.skipped, (long long)end.late,
                    shownLists - shownBefore, maxStall / 1e6, (long long)kStallTargetMs, verdict(stallOk),
                    maxFrameGap / 1e6);
        if (caughtUp)
            std::printf("caught up %lld ms after the end (<= %lld: %s) | ", (long long)lag,
                        (long long)kCatchUpTargetMs, verdict(lagOk));
        else
            std::printf("not caught up %d s after the end (<= %lld: %s) | ", kCatchUpLimitMs / 1000,
                        (long long)kCatchUpTargetMs, verdict(false));
        std::printf("memory %.1f MB before, %.1f after, %.1f after %d s idle (%+.1f, <= +%.0f: %s) | "
                    "longest description shown %lld chars\n",
                    before, after, idle, kIdleMs / 1000, idle - before, kMemoryTargetMb, verdict(memoryOk),
                    (long long)longestDescription);
        // The same figures for scripts/bench.
        QByteArray slug = QByteArray(burst.name).replace(' ', '_');
        std::printf("@figure flood.%s.longest_stall %.3f ms lt %lld\n", slug.constData(), maxStall / 1e6,
                    (long long)kStallTargetMs);
        std::printf("@figure flood.%s.longest_frame_interval %.3f ms none 0\n", slug.constData(),
                    maxFrameGap / 1e6);
        std::printf("@figure flood.%s.catch_up %.3f ms le %lld\n", slug.constData(),
                    caughtUp ? double(lag) : double(kCatchUpLimitMs), (long long)kCatchUpTargetMs);
        std::printf("@figure flood.%s.memory_after_idle %.3f MB le %.0f\n", slug.constData(), idle - before,
                    kMemoryTargetMb);
        std::printf("@figure flood.%s.memory_peak %.3f MB none 0\n", slug.constData(), after - before);
        std::fflush(stdout);
        if (sim.state() != QProcess::Running) {
            std::fprintf(stderr, "the sim has gone\n");
            return 1;
        }
    }

    sim.closeWriteChannel();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
