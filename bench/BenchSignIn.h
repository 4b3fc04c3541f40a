#pragma once

// Signs in as the benchmarks' account and waits until the sign-in has ended (without QtTest).
#include "account/LoginState.h"
#include "app/PageRouter.h"
#include "core/AppContext.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

// Runs the event loop until `done` says so or `ms` have passed; what `done` says at the end.
template <typename Done> bool runUntil(qint64 ms, Done done)
{
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

inline void signInAsBench(LoginState &login)
{
    login.setLoginUsername(QStringLiteral("bench"));
    login.setLoginPassword(QStringLiteral("bench-password"));
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&login, &LoginState::loginFinished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    login.doLogin();
    if (!ended)
        loop.exec();
}

// Signs in once through the client's own code into `configHome` (its XDG_CONFIG_HOME), as the app would,
// and waits (each step at most `limitMs`) until the first list from the cloud has been kept: the stored
// login and list a started program finds.
inline bool storeBenchLogin(const QString &configHome, const QString &host, qint64 limitMs)
{
    const QString configDir = configHome + QStringLiteral("/Lumivoke/Lumivoke");
    Settings settings;
    settings.cloudHost = host;
    settings.caCertificates = QStringLiteral(LUMIVOKE_CERT_DIR "/ca.pem");
    AppContext ctx(settings);
    ctx.configDir = configDir;
    auto protector = TokenProtector::createDefault(configDir);
    ctx.tokenProtector = protector.get();
    DeviceListStore store;
    Channel channel(ctx, store);
    PageRouter state(ctx, channel, store);
    QCoro::waitFor(state.initState());
    signInAsBench(*state.login());
    if (!state.isLoggedIn())
        return false;
    // The list is asked for at once instead of at the service tick.
    if (!runUntil(limitMs, [&] { return channel.socket() && channel.socket()->isOpen(); }))
        return false;
    channel.getSwitches();
    if (!runUntil(limitMs, [&] { return channel.hasFreshList(); }))
        return false;
    // The list reaches the disk off the UI thread.
    runUntil(2000, [] { return false; });
    channel.closeChannel();
    return true;
}
