/*
 * Keeps the login and an epoch that signIn and signOut advance but renew leaves alone; fields
 * change before the signals, so directly connected slots see the new state.
 */
#include "core/Session.h"

void Session::signIn(const QString &username, const QString &token)
{
    m_username = username;
    m_token = token;
    ++m_epoch;
    m_rejected = false;
    Q_EMIT signedIn();
    Q_EMIT changed();
}

void Session::renew(const QString &username, const QString &token)
{
    m_username = username;
    m_token = token;
    Q_EMIT renewed();
    Q_EMIT changed();
}

void Session::signOut()
{
    m_username.clear();
    m_token.clear();
    ++m_epoch;
    m_rejected = false;
    Q_EMIT signedOut();
    Q_EMIT changed();
}

void Session::reportRejected()
{
    // Several rejections within one epoch emit a single signal.
    if (!isSignedIn() || m_rejected)
        return;
    m_rejected = true;
    Q_EMIT rejected();
}
