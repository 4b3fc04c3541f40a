#pragma once

// The running window program's local socket: the command line asks it to run a command with its own
// channel and list, and a second start asks it to raise its window. Only the same user can open it (the
// socket file is the user's only; on Linux the peer's uid is checked too; on Windows the named pipe is
// limited to the user).
//
// Line-based JSON, one object per line, UTF-8. The asking end sends one request:
//   {"arguments":["switch","Garden","pump","on","--json"]}   a command, as given after the program's name
//   {"raise":true}                                          show and raise the window
// and the program answers with lines {"out":"..."} (standard output), {"err":"..."} (standard error) and
// last {"exit":N}. Neither end ever sends a token or a password.

#include <functional>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppContext;
class Channel;
class CommandLineRun;
class DeviceListStore;
class QLocalSocket;
struct CommandSink;

// The socket's name for a configuration folder: one program per user and folder.
QString localControlName(const QString &configDir);

class LocalControlServer : public QObject
{
    Q_OBJECT
public:
    LocalControlServer(AppContext &context, Channel &channel, DeviceListStore &store,
                       std::function<void()> raiseWindow, QObject *parent = nullptr);
    ~LocalControlServer() override;

    // Listens under the name; a socket left by a program that ended without removing it is replaced.
    // Call it only once askRunning() has found no program answering under the name.
    bool listen(const QString &name);
    QString fullServerName() const { return m_server.fullServerName(); }
    // Whether the program's stored state has been read. Until then a command waits (its session may be
    // the stored login still being restored); a raise does not.
    void setReady(bool ready);

Q_SIGNALS:
    // A peer of another user was refused before anything it sent was read.
    void refusedPeer();
    // A command was asked for (and is run), or the window raised.
    void commandReceived();
    void raised();

private:
    void onConnection();
    void onRequest(QLocalSocket *socket);

    AppContext &m_ctx;
    Channel &m_channel;
    DeviceListStore &m_store;
    std::function<void()> m_raiseWindow;
    QLocalServer m_server;
    bool m_ready = true;
    QList<QPointer<QLocalSocket>> m_waiting; // commands that came before the program was ready
};

// What asking the running program gave.
enum class AskOutcome {
    NotRunning, // nothing answers under the name
    Refused,    // a program answers, but not to this user
    Answered,   // the program ran the request; *exitCode holds its exit code
};
// Sends the request line and passes what the program answers to the sink until its exit code; blocks
// (a `watch` blocks until the program ends or the process is interrupted).
AskOutcome askRunning(const QString &name, const QByteArray &requestLine, const CommandSink &sink,
                      int *exitCode);
