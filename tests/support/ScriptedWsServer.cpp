/*
 * Accepts TLS connections on localhost, lets a WebSocket server do the upgrade, then records what
 * each client sends and replies from a table. A link goes from the TLS listener either to an HTTP
 * refusal or into the handed-over list and on to the WebSocket server, whose new sockets are
 * matched back to their links. The connection list only grows, so a connection's number is its
 * position there and stays valid after it closes. Set the script fields before a client connects;
 * they are read as connections and texts arrive.
 */
#include "ScriptedWsServer.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// The reason phrases of the statuses a test may refuse an upgrade with.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // A status without a case, such as 404, still gets a phrase, so the status line keeps its
        // three parts.
        return "Refused";
    }
}

// A close frame as a server sends it (unmasked), without a reason.
QByteArray closeFrame(QWebSocketProtocol::CloseCode code)
{
    // Final-frame bit with the close opcode, then a payload length of 2: just the code, high byte
    // first. 1008 becomes 3 and 240, as 3 * 256 + 240 = 1008.
    QByteArray frame("\x88\x02", 2);
    frame.append(char((int(code) >> 8) & 0xff));
    frame.append(char(int(code) & 0xff));
    return frame;
}

} // namespace

// The WebSocket server runs in non-secure mode because the listener has already done the TLS
// handshake; it is given sockets that are encrypted.
ScriptedWsServer::ScriptedWsServer(QObject *parent)
    : QObject(parent), m_listener(new QSslServer(this)),
      m_server(new QWebSocketServer(QStringLiteral("scripted-cloud"), QWebSocketServer::NonSecureMode, this))
{
    replies.insert(QStringLiteral("0"), QStringLiteral("1"));
    connect(m_listener, &QTcpServer::pendingConnectionAvailable, this, &ScriptedWsServer::onEncrypted);
    connect(m_server, &QWebSocketServer::newConnection, this, &ScriptedWsServer::onNewConnection);
}

ScriptedWsServer::~ScriptedWsServer()
{
    for (Connection &c : m_connections) {
        if (c.socket) {
            // Disconnected first, because aborting can emit disconnected(), whose handler would
            // change the list being walked and signal a close from a half-destroyed object.
            c.socket->disconnect(this);
            c.socket->abort();
        }
        if (c.link)
            c.link->abort();
    }
    // Links whose upgrade has not finished belong to no recorded connection yet, so the loop above
    // misses them.
    for (const QPointer<QSslSocket> &link : std::as_const(m_handedOver))
        if (link)
            link->abort();
    m_listener->close();
}

bool ScriptedWsServer::listen(const QString &certificate)
{
    const QString base = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/") + certificate;
    QFile certFile(base + QStringLiteral(".pem"));
    QFile keyFile(base + QStringLiteral(".key"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        qWarning("ScriptedWsServer: cannot read the test certificate");
        return false;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(QSslCertificate::fromData(certFile.readAll(), QSsl::Pem));
    ssl.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Set before listening, so that the first client already meets the test certificate. Port 0
    // then lets the system pick a free one, which port() reports.
    m_listener->setSslConfiguration(ssl);
    return m_listener->listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedWsServer::port() const
{
    return m_listener->serverPort();
}

QString ScriptedWsServer::hostAndPort() const
{
    return QStringLiteral("localhost:") + QString::number(port());
}

int ScriptedWsServer::index(int connection) const
{
    // Any negative number means the newest. With three connections, -1 gives 2 and 3 gives -1;
    // with none, -1 stays -1, which callers take as "no such connection".
    const int i = connection < 0 ? int(m_connections.size()) - 1 : connection;
    return i >= 0 && i < m_connections.size() ? i : -1;
}

QUrl ScriptedWsServer::requestUrl(int connection) const
{
    const int i = index(connection);
    return i < 0 ? QUrl() : m_connections.at(i).requestUrl;
}

QStringList ScriptedWsServer::texts(int connection) const
{
    const int i = index(connection);
    return i < 0 ? QStringList() : m_connections.at(i).texts;
}

bool ScriptedWsServer::isOpen(int connection) const
{
    const int i = index(connection);
    return i >= 0 && m_connections.at(i).open;
}

int ScriptedWsServer::openConnections() const
{
    int n = 0;
    for (const Connection &c : m_connections)
        n += c.open ? 1 : 0;
    return n;
}

bool ScriptedWsServer::sendText(const QString &text, int connection)
{
    const int i = index(connection);
    if (i < 0 || !m_connections.at(i).open || !m_connections.at(i).socket)
        return false;
    m_connections[i].socket->sendTextMessage(text);
    return true;
}

bool ScriptedWsServer::closeConnection(int connection, QWebSocketProtocol::CloseCode code)
{
    const int i = index(connection);
    if (i < 0 || !m_connections.at(i).open || !m_connections.at(i).socket)
        return false;
    // Only starts the closing handshake. The connection counts as open until the socket reports
    // disconnected(), and connectionClosed follows then.
    m_connections[i].socket->close(code);
    return true;
}

bool ScriptedWsServer::abortConnection(int connection)
{
    const int i = index(connection);
    if (i < 0 || !m_connections.at(i).open || !m_connections.at(i).socket)
        return false;
    m_connections[i].socket->abort();
    return true;
}

// A TLS connection has been accepted and encrypted: its upgrade request is the WebSocket server's to
// answer, or answered here with a status.
void ScriptedWsServer::onEncrypted()
{
    while (QTcpSocket *next = m_listener->nextPendingConnection()) {
        auto *link = qobject_cast<QSslSocket *>(next);
        if (refuse && refusal == Refusal::UpgradeStatus) {
            // The request may come in pieces, or may be here already with no further readyRead to
            // announce it, hence both the connection and the direct call.
            connect(link, &QIODevice::readyRead, this, [this, link] { answerUpgradeWithStatus(link); });
            answerUpgradeWithStatus(link);
        } else {
            // Listed before the handover, so that onNewConnection() can find the link once the
            // upgrade is done.
            m_handedOver << link;
            m_server->handleConnection(link);
        }
    }
}

// Reads the upgrade request whole, records it as a connection that is closed at once and answers it with
// `refuseStatus`.
void ScriptedWsServer::answerUpgradeWithStatus(QSslSocket *link)
{
    // Peeking leaves an incomplete head in the buffer, so the next call sees it again from its
    // first byte.
    const QByteArray head = link->peek(link->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    link->read(end + 4);
    // Stops further readyRead signals from answering the same link twice.
    link->disconnect(this);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    Connection c;
    c.link = link;
    // From "GET /ws?x=1 HTTP/1.1" the second word, "/ws?x=1", is appended to the host; value()
    // gives an empty path if the line has no second word.
    c.requestUrl = QUrl(QStringLiteral("wss://") + hostAndPort() + QString::fromLatin1(requestLine.value(1)));
    c.open = false;
    m_connections.append(c);
    const int i = int(m_connections.size()) - 1;
    Q_EMIT connectionOpened(i);
    link->write("HTTP/1.1 " + QByteArray::number(refuseStatus) + ' ' + reasonPhrase(refuseStatus) +
                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Closes only after the pending answer has been written, whereas abort() would discard it.
    // connectionClosed is emitted without waiting for that.
    link->disconnectFromHost();
    Q_EMIT connectionClosed(i);
}

void ScriptedWsServer::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // The handlers below capture this number rather than a reference, since a later append may
        // move the list's elements.
        const int i = int(m_connections.size());
        Connection c;
        c.socket = socket;
        c.requestUrl = socket->requestUrl();
        // The TLS connection this WebSocket was upgraded from.
        for (qsizetype k = 0; k < m_handedOver.size(); ++k) {
            QSslSocket *link = m_handedOver.at(k);
            // All clients come from this machine, so the peer port is what tells their links
            // apart.
            if (link && link->peerPort() == socket->peerPort()) {
                c.link = link;
                m_handedOver.removeAt(k);
                break;
            }
        }
        m_connections.append(c);

        connect(socket, &QWebSocket::textMessageReceived, this, [this, i](const QString &text) {
            m_connections[i].texts << text;
            m_allTexts << text;
            Q_EMIT textReceived(i, text);
            // Checked after the signal, because a slot may have closed the connection, set
            // `silent` or changed `replies`.
            if (!silent && m_connections.at(i).open) {
                const auto reply = replies.constFind(text);
                if (reply != replies.constEnd())
                    sendText(reply.value(), i);
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [this, i] {
            if (!m_connections.at(i).open)
                return;
            m_connections[i].open = false;
            // Deleted later because the socket is still emitting this signal; the QPointer then
            // turns null.
            if (QWebSocket *s = m_connections.at(i).socket)
                s->deleteLater();
            Q_EMIT connectionClosed(i);
        });

        Q_EMIT connectionOpened(i);
        if (refuse)
            refuseConnection(i);
    }
}

bool ScriptedWsServer::refuseConnection(int connection)
{
    const int i = index(connection);
    if (i < 0 || !m_connections.at(i).open || !m_connections.at(i).socket)
        return false;
    const Connection &c = m_connections.at(i);
    // An upgrade that has been answered 101 can only be closed.
    if (refusal == Refusal::CloseHandshake || refusal == Refusal::UpgradeStatus) {
        c.socket->close(refuseCode);
        return true;
    }
    // From here the frame is written straight to the TLS link, past the QWebSocket, so the end
    // does not wait for the client's close frame.
    QSslSocket *link = c.link;
    if (!link)
        return false;
    if (refusal == Refusal::CloseAndTlsCloseAtOnce) {
        link->write(closeFrame(refuseCode));
        link->disconnectFromHost();
        return true;
    }
    const bool drop = refusal == Refusal::CloseThenDrop;
    // Connected before the write so that no signal is missed. Both buffers must be empty, plain
    // and encrypted, or part of the frame could be lost when abort() drops the link. `drop` is
    // copied, so changing `refusal` later does not affect this connection.
    connect(link, &QSslSocket::encryptedBytesWritten, link, [link, drop] {
        if (link->bytesToWrite() || link->encryptedBytesToWrite())
            return;
        if (drop)
            link->abort();
        else
            link->disconnectFromHost();
    });
    link->write(closeFrame(refuseCode));
    return true;
}
