#pragma once

// The client as the benchmarks drive it: the real page state and the application's QML in a window,
// against a cloud (the sim) whose certificate the test CA signed; signed in as the seed's bench account.

#include "app/PageRouter.h"
#include "app/PlatformPorts.h"
#include "app/QmlModules.h"
#include "core/AppContext.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include "BenchSignIn.h"

#include <QCoroTask>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

struct BenchClient
{
    BenchClient(const QString &cloudHost, const QString &configDir) : ctx(settingsFor(cloudHost)), channel(ctx, store)
    {
        ctx.configDir = configDir;
        protector = TokenProtector::createForKeyFile(configDir);
        ctx.tokenProtector = protector.get();
        ctx.dialogs = &dialogs;
        state = std::make_unique<PageRouter>(ctx, channel, store);
        addQmlModules(engine);
        engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/Main.qml")));
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    }

    // Restores, signs in and starts the channel's service; false (with a line on stderr) on failure.
    bool signIn()
    {
        if (!window)
            return false;
        QCoro::waitFor(state->initState());
        state->rebuild();
        signInAsBench(*state->login());
        if (!state->isLoggedIn()) {
            std::fprintf(stderr, "sign-in failed\n");
            return false;
        }
        channel.initializeService();
        return true;
    }

    static Settings settingsFor(const QString &cloudHost)
    {
        Settings settings;
        settings.cloudHost = cloudHost;
        settings.caCertificates = QStringLiteral(LUMIVOKE_CERT_DIR "/ca.pem");
        return settings;
    }

    AppContext ctx;
    std::unique_ptr<TokenProtector> protector;
    QmlDialogPresenter dialogs;
    DeviceListStore store;
    Channel channel;
    std::unique_ptr<PageRouter> state;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};
