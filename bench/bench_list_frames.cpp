// How the window keeps up while large device lists arrive. Starts lumivoke-sim (a separate process) with
// an account of N boards, signs in, shows the device list, and asks for the whole list again and again
// over the channel. Meanwhile it measures:
//   - the longest stall of the event loop (a 4 ms timer that should fire on time),
//   - the longest interval between two rendered frames (the scene is kept animating),
//   - for each list, from its last byte (the last frame of the message read off the socket) to the first
//     frame swapped that was synchronised after the page was rebuilt from it,
//   - how long handling one list takes, from the request to the end of the rebuild (incl. the sim).
// Then it opens the first board's detail and clicks its first switch again and again (a synthesised mouse
// click on the switch): the time from the button's release (the click) until the handler has returned,
// having handed the "updatevalue" text to the socket and rebuilt the page.
// Prints a report, and "@figure" lines for scripts/bench.
// Usage: bench_list_frames [boards=3000] [lists=10] [clicks=20]   (needs a display: run under xvfb-run)
#include "app/PageRouter.h"
#include "app/PlatformPorts.h"
#include "core/AppContext.h"
#include "core/MemoryTuning.h"
#include "core/Preferences.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include "BenchClient.h"
#include "BenchSeed.h"
#include "BenchStats.h"

#include <boost/json.hpp>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QMutex>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>


namespace {

void figure(const QByteArray &key, double value, const char *unit, const char *op = "none", double bound = 0)
{
    std::printf("@figure %s %.3f %s %s %.3f\n", key.constData(), value, unit, op, bound);
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    tuneAllocatorForLargeTexts(); // as the app does
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int boards = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;
    const int lists = argc > 2 ? QByteArray(argv[2]).toInt() : 10;
    const int clicks = argc > 3 ? QByteArray(argv[3]).toInt() : 20;
    const qint64 stallTargetMs = boards > 3000 ? 50 : 16;

    QTemporaryDir dir;
    const QString seedPath = dir.filePath(QStringLiteral("seed.json"));
    if (!writeSeed(seedPath, boards))
        return 1;

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(LUMIVOKE_SIM_BINARY),
              {QStringLiteral("--cloud-port"), QStringLiteral("18443"), QStringLiteral("--device-port"),
               QStringLiteral("18081"), QStringLiteral("--cert"), QStringLiteral(LUMIVOKE_CERT_DIR "/server.pem"),
               QStringLiteral("--key"), QStringLiteral(LUMIVOKE_CERT_DIR "/server.key"), QStringLiteral("--seed"),
               seedPath});
    QByteArray simOut;
    while (!simOut.contains("lumivoke-sim: cloud") && sim.waitForReadyRead(30000))
        simOut += sim.readAllStandardOutput();
    if (!simOut.contains("lumivoke-sim: cloud")) {
        std::fprintf(stderr, "the sim did not start\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    // From a list's last byte to the first frame that shows it. A list message is complete (its last
    // frame read off the socket) when it arrives on the network thread; the page is rebuilt from it
    // later; the frame synchronised after that rebuild shows it.
    std::atomic<qint64> listLastByteAt = 0; // of the list message last read
    BenchClient client(QStringLiteral("localhost:18443"), dir.path());
    client.channel.setArrivalProbe([&](const QString &text) {
        if (text.startsWith(QLatin1String(R"({"command":"ongetswitches")")))
            listLastByteAt = clock.nsecsElapsed();
    });
    if (!client.signIn())
        return 1;
    AppContext &ctx = client.ctx;
    DeviceListStore &store = client.store;
    Channel &channel = client.channel;
    PageRouter &state = *client.state;
    QQuickWindow *window = client.window;

    // Keep rendering so every frame interval is measured.
    qint64 lastFrame = -1, maxFrameGap = 0, frames = 0;
    bool measuring = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && lastFrame >= 0)
            maxFrameGap = std::max(maxFrameGap, now - lastFrame);
        lastFrame = now;
        ++frames;
        window->update();
    });
    // The stall in wall-clock time, and the processor time that the UI thread itself spent in the longest
    // one (on a busy machine a stall can be mostly waiting for a processor).
    qint64 lastTick = -1, maxStall = 0, lastCpu = 0, maxStallCpu = 0, maxCpu = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (measuring && lastTick >= 0) {
            if (now - lastTick - 4'000'000 > maxStall) {
                maxStall = now - lastTick - 4'000'000;
                maxStallCpu = cpu - lastCpu;
                if (qEnvironmentVariableIsSet("BENCH_DEBUG")) {
                    const qint64 mono = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count();
                    std::fprintf(stderr, "stall %.1f ms (cpu %.1f) ending at monotonic %.6f s\n", maxStall / 1e6,
                                 maxStallCpu / 1e6, mono / 1e9);
                }
            }
            maxCpu = std::max(maxCpu, cpu - lastCpu);
        }
        lastTick = now;
        lastCpu = cpu;
    });
    ticker.start(4);

    // Each list's handling: from the request to the rebuild that shows it.
    int received = 0;
    qint64 requestAt = 0, maxHandling = 0, totalHandling = 0;
    quint64 generation = store.generation();
    QObject::connect(&state, &PageRouter::rebuilt, [&] {
        if (store.generation() == generation)
            return;
        generation = store.generation();
        if (!measuring)
            return;
        const qint64 took = clock.nsecsElapsed() - requestAt;
        maxHandling = std::max(maxHandling, took);
        totalHandling += took;
        ++received;
    });

    qint64 rebuiltFromListAt = 0;   // last byte of the list the page was last rebuilt from, until synced
    qint64 syncedListAt = 0;        // the same, once a frame has been synchronised with it
    QMutex latencyMutex;
    std::vector<double> listToFrameMs;
    ChannelSocket *socket = channel.socket();
    if (!socket) {
        std::fprintf(stderr, "no channel\n");
        return 1;
    }
    QObject::connect(&state, &PageRouter::rebuilt, [&] {
        static quint64 seen = store.generation();
        if (store.generation() == seen)
            return;
        seen = store.generation();
        if (measuring)
            rebuiltFromListAt = listLastByteAt;
    });
    // The scene graph's own threads (if any) call these while the UI thread waits or after it.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            if (rebuiltFromListAt) {
                QMutexLocker lock(&latencyMutex);
                syncedListAt = rebuiltFromListAt;
                rebuiltFromListAt = 0;
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            QMutexLocker lock(&latencyMutex);
            if (syncedListAt) {
                listToFrameMs.push_back((clock.nsecsElapsed() - syncedListAt) / 1e6);
                syncedListAt = 0;
            }
        },
        Qt::DirectConnection);

    // Wait for the first list, then ask for `lists` more, one after the other.
    QElapsedTimer wait;
    wait.start();
    while (state.deviceList()->devices()->rowCount() < boards && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (state.deviceList()->devices()->rowCount() < boards) {
        std::fprintf(stderr, "the list did not arrive\n");
        return 1;
    }
    measuring = true;
    lastFrame = lastTick = -1;
    for (int i = 0; i < lists; ++i) {
        const int before = received;
        requestAt = clock.nsecsElapsed();
        // A relay switched on and off in turn: every list that comes back differs from the one before
        // (the client does not read a repeated list again).
        boost::json::object data{{"Id", 11}, {"Key", "relay-key-11"}, {"Value", i % 2 == 0}};
        channel.sendData(Channel::commandMessage("updatevalue", data));
        wait.restart();
        while (received == before && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Some idle time between lists, as in real use.
        wait.restart();
        while (wait.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    measuring = false;
    const qint64 listStall = maxStall, listFrameGap = maxFrameGap, listStallCpu = maxStallCpu, listCpu = maxCpu;
    // The size of the list as it travels (UTF-8), against the channel's 64 MiB message limit.
    const double listMiB =
        double(boost::json::serialize(boost::json::object{{"command", "ongetswitches"},
                                                          {"data", store.list().toJson()}})
                   .size()) /
        (1024 * 1024);

    // The detail of the first board, and its first switch clicked again and again. Each click sends one
    // "updatevalue"; the list that the sim pushes back ends the row's pending state.
    std::vector<double> clickMs;
    int clicksSent = 0;
    state.deviceList()->openDevice(1);
    QQuickItem *switchRow = nullptr;
    wait.restart();
    while (!(switchRow = findItem(window->contentItem(), QStringLiteral("switchRow_11"))) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!switchRow && clicks > 0)
        std::fprintf(stderr, "the first board's switch row did not appear\n");
    for (int i = 0; switchRow && i < clicks; ++i) {
        wait.restart();
        while ((!switchRow->property("checkable").toBool() || !switchRow->isVisible()) && wait.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Idle a moment, as between real clicks.
        wait.restart();
        while (wait.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QPointF centre = switchRow->mapToScene(QPointF(switchRow->width() / 2, switchRow->height() / 2));
        // The press as a test does it; the release (where a switch is clicked) delivered at once, so that
        // nothing else runs between it and the check of what was handed to the socket.
        QTest::mousePress(window, Qt::LeftButton, {}, centre.toPoint());
        QMouseEvent release(QEvent::MouseButtonRelease, centre, window->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        const qint64 queued = socket->textsSent();
        const qint64 t0 = clock.nsecsElapsed();
        QCoreApplication::sendEvent(window, &release);
        const qint64 t1 = clock.nsecsElapsed();
        if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "click at %d,%d: checkable %d, queued %lld -> %lld, checked %d\n",
                         centre.toPoint().x(), centre.toPoint().y(), switchRow->property("checkable").toBool(),
                         (long long)queued, (long long)socket->textsSent(),
                         switchRow->property("checked").toBool());
        if (socket->textsSent() > queued) {
            clickMs.push_back((t1 - t0) / 1e6);
            ++clicksSent;
        }
    }

    std::printf("boards %d, lists %d received, a list is %.1f MiB (channel limit 64 MiB)\n", boards, received,
                listMiB);
    std::printf("list round trip (request to shown, incl. the sim): mean %.1f ms, max %.1f ms\n",
                received ? totalHandling / 1e6 / received : 0.0, maxHandling / 1e6);
    std::printf("longest event-loop stall: %.1f ms (target <= %lld)\n", listStall / 1e6, stallTargetMs);
    std::printf("UI thread's processor time in that stall: %.1f ms; longest run of it between two ticks: %.1f ms\n",
                listStallCpu / 1e6, listCpu / 1e6);
    std::printf("longest interval between frames: %.1f ms (%lld frames; target <= 50)\n", listFrameGap / 1e6,
                frames);
    std::vector<double> latencies;
    {
        QMutexLocker lock(&latencyMutex);
        latencies = listToFrameMs;
    }
    if (!latencies.empty())
        std::printf("list's last byte to the frame that shows it: median %.1f ms, max %.1f ms over %zu lists "
                    "(target <= 30 at 3,000 boards)\n",
                    median(latencies), *std::max_element(latencies.begin(), latencies.end()), latencies.size());
    if (!clickMs.empty())
        std::printf("switch click (release) to the text handed to the socket and the page rebuilt: median %.2f ms, max %.2f ms over %d clicks "
                    "(target <= 2 at 3,000 boards)\n",
                    median(clickMs), *std::max_element(clickMs.begin(), clickMs.end()), clicksSent);
    else
        std::printf("switch click: no click reached the socket\n");

    const QByteArray prefix = "lists" + QByteArray::number(boards);
    const bool targets = boards == 3000 || boards == 30000;
    figure(prefix + ".longest_stall", listStall / 1e6, "ms", targets ? "le" : "none", double(stallTargetMs));
    figure(prefix + ".ui_thread_busy_max", listCpu / 1e6, "ms");
    figure(prefix + ".longest_frame_interval", listFrameGap / 1e6, "ms", targets ? "le" : "none", 50);
    figure(prefix + ".list_size", listMiB, "MiB", "le", 64);
    if (received)
        figure(prefix + ".list_round_trip_mean", totalHandling / 1e6 / received, "ms");
    // From the list's last byte on the socket to the frame that shows it: at 3,000 boards within a frame
    // or so (median) and never two frames late; at 30,000 within a quarter of a second.
    const double latencyTarget = boards == 3000 ? 20 : boards == 30000 ? 250 : 0;
    for (double v : latencies)
        figure(prefix + ".last_byte_to_frame", v, "ms", latencyTarget > 0 ? "le" : "none", latencyTarget);
    if (!latencies.empty())
        figure(prefix + ".last_byte_to_frame_worst", *std::max_element(latencies.cbegin(), latencies.cend()), "ms",
               boards == 3000 ? "le" : "none", boards == 3000 ? 35 : 0);
    for (double v : clickMs)
        figure(prefix + ".click_to_socket", v, "ms", boards == 3000 ? "le" : "none", 2);
    std::fflush(stdout);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
