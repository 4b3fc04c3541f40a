// Lumivoke desktop client: start-up.
#include "app/MyHomePageState.h"
#include "app/PlatformPorts.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

void qml_register_types_Lumivoke();

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumivoke"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumivoke"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    AppContext context(Settings::load());
    const auto protector = TokenProtector::createDefault(Settings::configDir());
    DesktopUrlLauncher urlLauncher;
    DesktopAppExit appExit;
    DesktopLocationPermission locationPermission;
    QmlDialogPresenter dialogs;
    context.tokenProtector = protector.get();
    context.urlLauncher = &urlLauncher;
    context.appExit = &appExit;
    context.locationPermission = &locationPermission;
    context.dialogs = &dialogs;

    DeviceListStore deviceList;
    Channel channel(context, deviceList);
    channel.initializeService();

    MyHomePageState state(context, channel, deviceList);
    qml_register_types_Lumivoke();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/MyApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    state.initState();
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(window, &QQuickWindow::frameSwapped, &state, [&state, once] {
            QObject::disconnect(*once);
            state.afterFirstFrame();
        });
    }
    return app.exec();
}
