// Lumivoke desktop client: start-up.
#include "app/Autostart.h"
#include "app/CommandLine.h"
#include "app/LocalControl.h"
#include "app/NetworkWatch.h"
#include "app/PageRouter.h"
#include "app/PlatformPorts.h"
#include "app/QmlModules.h"
#include "app/SessionEnd.h"
#include "app/TrayPlacement.h"
#include "core/AppContext.h"
#include "core/AppQuit.h"
#include "core/MemoryTuning.h"
#include "core/ProcessMemory.h"
#include "core/Settings.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <chrono>
#include <cstdio>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

// Off unless Qt's logging rules switch it on ("lumivoke.startup.info=true"): then every frame that shows
// something new is reported until the first frame with a list from the cloud, for bench_startup.
Q_LOGGING_CATEGORY(lcStartup, "lumivoke.startup", QtWarningMsg)
// The same report for the whole run ("lumivoke.frames.info=true"), for the benchmarks of the channel's
// comings and goings (bench_reconnect).
Q_LOGGING_CATEGORY(lcFrames, "lumivoke.frames", QtWarningMsg)

namespace {

// What a frame shows is taken while the scene is synchronised (the UI thread waits meanwhile) and
// reported once that frame has been swapped: "frame <CLOCK_MONOTONIC ns> rss <kB> screen <file> rows <n>
// fresh <0|1>", in `category`, until the first frame with a list from the cloud or, without
// `untilFirstList`, for the whole run.
void reportFrames(QQuickWindow *window, PageRouter &state, Channel &channel,
                  const QLoggingCategory &(*category)(), bool untilFirstList)
{
    struct Shown
    {
        QString screen;
        int rows = -1;
        bool fresh = false;
        bool operator==(const Shown &) const = default;
    };
    auto synced = std::make_shared<Shown>();
    auto reported = std::make_shared<Shown>();
    auto done = std::make_shared<bool>(false);
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [synced, &state, &channel] {
            *synced = {state.screen(), state.deviceList()->devices()->rowCount(), channel.hasFreshList()};
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [synced, reported, done, category, untilFirstList] {
            if (*done || *synced == *reported)
                return;
            *reported = *synced;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
            qCInfo(category).noquote().nospace()
                << "frame " << ns << " rss " << residentKb() << " screen "
                << (synced->screen.isEmpty() ? QStringLiteral("-") : synced->screen) << " rows "
                << synced->rows << " fresh " << int(synced->fresh);
            *done = untilFirstList && synced->fresh && synced->rows > 0;
        },
        Qt::DirectConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before anything of the window system starts, so that they work without a display.
    if (const std::optional<int> answered = answerWithoutWindow(argc, argv))
        return *answered;

    tuneAllocatorForLargeTexts();
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumivoke"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumivoke"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMIVOKE_VERSION));
    // The desktop matches the window to the installed desktop entry by this id (the Wayland app id), and
    // takes the task bar's icon and name from it.
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMIVOKE_APP_ID));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // One window per user: a second start has the running program raise its window, and ends.
    const QString controlName = localControlName(Settings::configDir());
    {
        int raised = 0;
        const QByteArray request = QByteArrayLiteral(R"({"raise":true})");
        const CommandSink quiet{[](const QString &) {}, [](const QString &) {}};
        if (askRunning(controlName, request, quiet, &raised) != AskOutcome::NotRunning)
            return 0;
    }

    AppContext context(Settings::load());
    const auto protector = TokenProtector::createDefault(Settings::configDir());
    DesktopUrlLauncher urlLauncher;
    DesktopAppExit desktopExit;
    DesktopLocationPermission locationPermission;
    QmlDialogPresenter dialogs;
    DesktopAutostart autostart{QStringLiteral(LUMIVOKE_APP_ID)};
    const std::unique_ptr<WifiPort> wifi = createDesktopWifi();
    const std::unique_ptr<NetworkWatch> networkWatch = createNetworkWatch();
    // Every way out of the program goes through it: the board's access point is left first.
    AppQuit appExit(context, desktopExit);
    context.tokenProtector = protector.get();
    context.urlLauncher = &urlLauncher;
    context.appExit = &appExit;
    context.locationPermission = &locationPermission;
    context.dialogs = &dialogs;
    context.autostart = &autostart;
    context.wifi = wifi.get();
    context.networkWatch = networkWatch.get();
    SessionEndWatcher sessionEnd(appExit);

    DeviceListStore deviceList;
    Channel channel(context, deviceList);
    channel.initializeService();

    PageRouter state(context, channel, deviceList);
    // The stored state is read (and a stored login's channel opened) on worker threads while the window
    // loads; the window shows whatever the state holds by then.
    state.initState();
    QQmlApplicationEngine engine;
    addQmlModules(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // The command line's requests and a second start's, answered from this program's channel and list.
    LocalControlServer control(context, channel, deviceList, [window] {
        if (!window)
            return;
        window->show();
        window->raise();
        window->requestActivate();
    });
    // A command that comes while the stored login is still being read waits for it.
    control.setReady(state.restored());
    QObject::connect(&state, &PageRouter::restoredChanged, &control,
                     [&control, &state] { control.setReady(state.restored()); });
    control.listen(controlName);

    // Made after the first frame, and gone before the engine that holds the icon.
    std::unique_ptr<TrayPlacement> tray;
    if (window) {
        if (lcStartup().isInfoEnabled())
            reportFrames(window, state, channel, lcStartup, true);
        else if (lcFrames().isInfoEnabled())
            reportFrames(window, state, channel, lcFrames, false);
        auto once = std::make_shared<QMetaObject::Connection>();
        // Queued from the render thread: a second frame may be queued before the first is handled. The
        // first frame that counts shows a screen: until the stored state has been read the window shows
        // only the logo, and what follows would hold up the screen's own first frame.
        *once = QObject::connect(window, &QQuickWindow::frameSwapped, &state, [&state, &engine, &tray, once] {
            if (!*once || state.screen().isEmpty())
                return;
            QObject::disconnect(*once);
            *once = {};
            // The window's own icon: the installed theme icon, else the logo, and the icon in the desktop's
            // tray, once the window has shown itself: looking icons up in the icon themes takes longer than
            // anything else before the first frame. The tray's icon waits for the desktop's answer
            // whether it has a tray, which comes while the window is already in use.
            QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(LUMIVOKE_APP_ID),
                                                            QIcon(QStringLiteral(":/Lumivoke/logo.png"))));
            tray = std::make_unique<TrayPlacement>(engine, *state.tray());
            state.afterFirstFrame();
        });
    }
    return app.exec();
}
