// Lumivoke desktop client: start-up.
#include "app/Globals.h"
#include "app/MyHomePageState.h"
#include "app/PlatformPorts.h"
#include "app/Settings.h"
#include "app/TokenProtector.h"
#include "link/Channel.h"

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

    Globals g(Settings::load());
    setGlobals(&g);

    const auto protector = TokenProtector::createDefault(Settings::configDir());
    DesktopUrlLauncher urlLauncher;
    DesktopAppExit appExit;
    DesktopLocationPermission locationPermission;
    QmlDialogPresenter dialogs;
    g.tokenProtector = protector.get();
    g.urlLauncher = &urlLauncher;
    g.appExit = &appExit;
    g.locationPermission = &locationPermission;
    g.dialogs = &dialogs;

    initializeService();

    MyHomePageState state;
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
