// How the window keeps up while large device lists arrive. Starts lumivoke-sim (a separate process) with
// an account of N boards, signs in, shows the device list, and asks for the whole list again and again
// over the channel. Meanwhile it measures:
//   - the longest stall of the event loop (a 4 ms timer that should fire on time),
//   - the longest interval between two rendered frames (the scene is kept animating),
//   - how long handling one list takes, from its arrival to the end of the rebuild.
// Usage: bench_list_frames [boards=3000] [lists=10]   (needs a display: run under xvfb-run)
#include "app/MyHomePageState.h"
#include "app/PlatformPorts.h"
#include "core/AppContext.h"
#include "core/Preferences.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include "BenchSeed.h"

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
#include <QTimer>
#include <cstdio>

void qml_register_types_Lumivoke();

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int boards = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;
    const int lists = argc > 2 ? QByteArray(argv[2]).toInt() : 10;

    QTemporaryDir dir;
    QFile seedFile(dir.filePath(QStringLiteral("seed.json")));
    if (!seedFile.open(QIODevice::WriteOnly) || seedFile.write(makeSeed(boards)) < 0)
        return 1;
    seedFile.close();

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(LUMIVOKE_SIM_BINARY),
              {QStringLiteral("--cloud-port"), QStringLiteral("18443"), QStringLiteral("--device-port"),
               QStringLiteral("18081"), QStringLiteral("--cert"), QStringLiteral(LUMIVOKE_CERT_DIR "/server.pem"),
               QStringLiteral("--key"), QStringLiteral(LUMIVOKE_CERT_DIR "/server.key"), QStringLiteral("--seed"),
               seedFile.fileName()});
    QByteArray simOut;
    while (!simOut.contains("lumivoke-sim: cloud") && sim.waitForReadyRead(30000))
        simOut += sim.readAllStandardOutput();
    if (!simOut.contains("lumivoke-sim: cloud")) {
        std::fprintf(stderr, "the sim did not start\n");
        return 1;
    }

    Settings settings;
    settings.cloudHost = QStringLiteral("localhost:18443");
    settings.caCertificates = QStringLiteral(LUMIVOKE_CERT_DIR "/ca.pem");
    AppContext ctx(settings);
    ctx.configDir = dir.path();
    auto protector = TokenProtector::createForKeyFile(dir.path());
    ctx.tokenProtector = protector.get();
    QmlDialogPresenter dialogs;
    ctx.dialogs = &dialogs;
    DeviceListStore store;
    Channel channel(ctx, store);

    MyHomePageState state(ctx, channel, store);
    qml_register_types_Lumivoke();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/MyApp.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QCoro::waitFor(state.initState());
    state.rebuild();
    state.login()->editLoginUsername(QStringLiteral("bench"));
    state.login()->editLoginPassword(QStringLiteral("bench-password"));
    QCoro::waitFor(state.login()->_doLogin());
    if (!state.isLoggedIn()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    channel.initializeService();

    // Keep rendering so every frame interval is measured.
    QElapsedTimer clock;
    clock.start();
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

    // Each list's handling: from the request to the rebuild that shows it.
    int received = 0;
    qint64 requestAt = 0, maxHandling = 0, totalHandling = 0;
    quint64 generation = store.generation();
    QObject::connect(&state, &MyHomePageState::rebuilt, [&] {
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
        channel.SendData(Channel::commandMessage("updatevalue", data));
        wait.restart();
        while (received == before && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Some idle time between lists, as in real use.
        wait.restart();
        while (wait.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    measuring = false;

    std::printf("boards %d, lists %d received\n", boards, received);
    std::printf("list round trip (request to shown, incl. the sim): mean %.1f ms, max %.1f ms\n",
                received ? totalHandling / 1e6 / received : 0.0, maxHandling / 1e6);
    std::printf("longest event-loop stall: %.1f ms\n", maxStall / 1e6);
    std::printf("longest interval between frames: %.1f ms (%lld frames)\n", maxFrameGap / 1e6, frames);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
