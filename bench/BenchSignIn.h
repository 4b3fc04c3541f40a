#pragma once

// Signs in as the benchmarks' account and waits until the sign-in has ended (without QtTest).
#include "account/LoginState.h"

#include <QEventLoop>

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
