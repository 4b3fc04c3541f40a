#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// Who is signed in on this client, and the one place that signs in and out. Empty texts mean nobody; the
// channel opens only with a token.
//
// Every sign-in and sign-out moves the session's epoch. An action that waits (a request, a dialog) takes a
// `Session::Guard` before its first wait and checks it after each one: when the epoch has moved, what it
// was waiting for belongs to a session that is over, and it drops it.
class Session : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY changed)
public:
    using QObject::QObject;

    const QString &username() const { return m_username; }
    const QString &token() const { return m_token; }
    bool isSignedIn() const { return !m_token.isEmpty(); }
    quint64 epoch() const { return m_epoch; }

    // The session an action began in, taken before its first wait.
    class Guard
    {
    public:
        explicit Guard(const Session &session)
            : m_session(const_cast<Session *>(&session)), m_epoch(session.epoch())
        {
        }
        // Still the session the action began in.
        bool holds() const { return m_session && m_session->epoch() == m_epoch; }
        explicit operator bool() const { return holds(); }

    private:
        QPointer<Session> m_session;
        quint64 m_epoch;
    };
    Guard guard() const { return Guard(*this); }

    // A new session: whatever was begun for the one before is dropped. signedIn() follows.
    void signIn(const QString &username, const QString &token);
    // The same session goes on under a new user name and token (a verified profile change). renewed()
    // follows; actions under way are not dropped.
    void renew(const QString &username, const QString &token);
    // Nobody is signed in any more: the user name and token are forgotten. signedOut() follows.
    void signOut();
    // The cloud refused the session's token (a revoked or expired login): rejected() follows, once per
    // session, for whoever ends it. Ignored while nobody is signed in.
    void reportRejected();

Q_SIGNALS:
    void signedIn();
    void renewed();
    void signedOut();
    void rejected();
    void changed();

private:
    QString m_username;
    QString m_token;
    quint64 m_epoch = 0;
    bool m_rejected = false;
};
