#include "app/LocalControl.h"

#include "app/CommandLine.h"
#include "app/CommandLineRun.h"
#include "core/Json.h"

#include <boost/json/object.hpp>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcControl, "lumivoke.control", QtInfoMsg)

namespace {

// A request is one short line; anything longer is not one of ours.
constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr int kConnectMs = 2000;

QByteArray line(std::string_view member, const boost::json::value &value)
{
    boost::json::object o;
    o[member] = value;
    return jsonSerialize(o).toUtf8() + '\n';
}

boost::json::string jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// Whether the peer runs as this program's user. Windows' named pipe admits no other user already.
bool sameUser(QLocalSocket *socket)
{
#if defined(Q_OS_LINUX)
    struct ucred cred = {};
    socklen_t size = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return getpeereid(int(socket->socketDescriptor()), &uid, &gid) == 0 && uid == geteuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

} // namespace

QString localControlName(const QString &configDir)
{
    const QByteArray path = QDir::cleanPath(QDir(configDir).absolutePath()).toUtf8();
    return QStringLiteral("lumivoke-") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(24));
}

LocalControlServer::LocalControlServer(AppContext &context, Channel &channel, DeviceListStore &store,
                                       std::function<void()> raiseWindow, QObject *parent)
    : QObject(parent), m_ctx(context), m_channel(channel), m_store(store),
      m_raiseWindow(std::move(raiseWindow))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &LocalControlServer::onConnection);
}

LocalControlServer::~LocalControlServer() = default;

bool LocalControlServer::listen(const QString &name)
{
    if (m_server.listen(name))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(name);
        if (m_server.listen(name))
            return true;
    }
    qCWarning(lcControl).noquote() << "the command line cannot reach this program:" << m_server.errorString();
    return false;
}

void LocalControlServer::setReady(bool ready)
{
    m_ready = ready;
    if (!ready)
        return;
    const QList<QPointer<QLocalSocket>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QLocalSocket> &socket : waiting) {
        if (socket)
            onRequest(socket);
    }
}

void LocalControlServer::onConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            qCWarning(lcControl) << "refused a command from another user";
            socket->abort();
            socket->deleteLater();
            Q_EMIT refusedPeer();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
        if (socket->bytesAvailable() > 0)
            onRequest(socket);
    }
}

void LocalControlServer::onRequest(QLocalSocket *socket)
{
    if (socket->property("lumivokeRequest").toBool())
        return; // one request per connection; what follows it is not read
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const std::optional<boost::json::value> request = parseJson(
        QString::fromUtf8(socket->peek(socket->bytesAvailable()).split('\n').constFirst().trimmed()));
    const boost::json::object *o = request ? request->if_object() : nullptr;
    if (!m_ready && !(o && o->contains("raise"))) {
        if (!m_waiting.contains(socket))
            m_waiting.append(socket);
        return;
    }
    socket->setProperty("lumivokeRequest", true);
    socket->readLine();
    QPointer<QLocalSocket> peer(socket);
    auto finish = [peer](int code) {
        if (!peer)
            return;
        peer->write(line("exit", code));
        peer->disconnectFromServer();
    };
    if (o && o->contains("raise")) {
        if (m_raiseWindow)
            m_raiseWindow();
        Q_EMIT raised();
        finish(int(CommandExit::Done));
        return;
    }
    QStringList arguments;
    const boost::json::array *list =
        o ? o->if_contains("arguments") ? o->at("arguments").if_array() : nullptr : nullptr;
    if (list) {
        for (const boost::json::value &v : *list)
            arguments << jsonText(v);
    }
    Q_EMIT commandReceived();
    const ParsedCommand parsed = parseCommand(arguments);
    if (!parsed.request) {
        if (peer) {
            peer->write(line("err", jsonString(QStringLiteral("lumivoke: ") + parsed.error)));
            if (arguments.contains(QStringLiteral("--json")))
                peer->write(line("out", jsonString(commandErrorDocument(CommandExit::Usage, parsed.error))));
        }
        finish(int(CommandExit::Usage));
        return;
    }
    CommandSink sink{[peer](const QString &text) {
                         if (peer)
                             peer->write(line("out", jsonString(text)));
                     },
                     [peer](const QString &text) {
                         if (peer)
                             peer->write(line("err", jsonString(text)));
                     }};
    // The run goes with the connection: a `watch` whose asking end was interrupted stops with it.
    auto *run = new CommandLineRun(m_ctx, m_channel, m_store, *parsed.request, std::move(sink), socket);
    connect(run, &CommandLineRun::finished, socket, finish);
    run->start();
}

AskOutcome askRunning(const QString &name, const QByteArray &requestLine, const CommandSink &sink,
                      int *exitCode)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs)) {
        // The socket is there, but its permissions keep this user out.
        if (socket.error() == QLocalSocket::SocketAccessError)
            return AskOutcome::Refused;
        return AskOutcome::NotRunning;
    }
    socket.write(requestLine);
    socket.write("\n");
    socket.flush();
    bool answered = false;
    while (true) {
        while (socket.canReadLine()) {
            answered = true;
            const std::optional<boost::json::value> v =
                parseJson(QString::fromUtf8(socket.readLine().trimmed()));
            const boost::json::object *o = v ? v->if_object() : nullptr;
            if (!o)
                continue;
            if (const boost::json::value *out = o->if_contains("out"))
                sink.out(jsonText(*out));
            else if (const boost::json::value *err = o->if_contains("err"))
                sink.err(jsonText(*err));
            else if (const boost::json::value *code = o->if_contains("exit")) {
                *exitCode = code->is_int64() ? int(code->get_int64()) : int(CommandExit::Failed);
                return AskOutcome::Answered;
            }
        }
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        if (!socket.waitForReadyRead(-1) && socket.bytesAvailable() == 0 &&
            socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    // Cut off before the exit code: refused by the peer check, or the program ended meanwhile.
    if (!answered)
        return AskOutcome::Refused;
    sink.err(QStringLiteral("lumivoke: the Lumivoke program ended before the command did"));
    *exitCode = int(CommandExit::Unreachable);
    return AskOutcome::Answered;
}
