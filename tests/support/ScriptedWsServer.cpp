/*
 * Runs a TLS WebSocket server whose clients are kept as numbered records in m_connections.
 * listen() has to succeed before port() or hostAndPort() mean anything. From then on
 * onNewConnection() appends a record per client, and its handlers store incoming texts, send
 * scripted replies and mark the record closed. The query and action methods find a record through
 * index(), and the actions need it to be open. Records stay after a close, so a test can still
 * read what a finished connection sent.
 */
#include "ScriptedWsServer.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

ScriptedWsServer::ScriptedWsServer(QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("scripted-cloud"), QWebSocketServer::SecureMode, this))
{
    replies.insert(QStringLiteral("0"), QStringLiteral("1"));
    connect(m_server, &QWebSocketServer::newConnection, this, &ScriptedWsServer::onNewConnection);
}

ScriptedWsServer::~ScriptedWsServer()
{
    // abort() can emit disconnected, so the handlers are detached first; otherwise they would
    // change records and emit connectionClosed from an object being destroyed.
    for (Connection &c : m_connections) {
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->abort();
        }
    }
    m_server->close();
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
    // The server asks the client for no certificate; only the client checks its peer.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(ssl);
    // Port 0 lets the system pick a free port, which port() reports afterwards.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedWsServer::port() const
{
    return m_server->serverPort();
}

QString ScriptedWsServer::hostAndPort() const
{
    return QStringLiteral("localhost:") + QString::number(port());
}

// Turns a connection number into a position in m_connections, or -1 when there is none. With three
// records, -1 gives 2 and 3 gives -1; with no records, -1 gives 0 - 1 = -1, which fails the range
// check.
int ScriptedWsServer::index(int connection) const
{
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

// True means the text was handed to the socket, not that the client received it.
bool ScriptedWsServer::sendText(const QString &text, int connection)
{
    const int i = index(connection);
    if (i < 0 || !m_connections.at(i).open || !m_connections.at(i).socket)
        return false;
    m_connections[i].socket->sendTextMessage(text);
    return true;
}

// Only starts the close. The disconnected handler clears the open flag, so isOpen() can still be
// true on return.
bool ScriptedWsServer::closeConnection(int connection, QWebSocketProtocol::CloseCode code)
{
    const int i = index(connection);
    if (i < 0 || !m_connections.at(i).open || !m_connections.at(i).socket)
        return false;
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

void ScriptedWsServer::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Records are only appended, so this number stays valid for the handlers. They capture it
        // instead of a reference, which a later append could leave dangling.
        const int i = int(m_connections.size());
        Connection c;
        c.socket = socket;
        c.requestUrl = socket->requestUrl();
        m_connections.append(c);

        connect(socket, &QWebSocket::textMessageReceived, this, [this, i](const QString &text) {
            m_connections[i].texts << text;
            m_allTexts << text;
            // The text is recorded before the signal and answered after it, so a slot sees it in
            // the records and can still change the script or close the connection.
            Q_EMIT textReceived(i, text);
            if (!silent && m_connections.at(i).open) {
                const auto reply = replies.constFind(text);
                if (reply != replies.constEnd())
                    sendText(reply.value(), i);
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [this, i] {
            // Reports each closing once, even if the signal comes again.
            if (!m_connections.at(i).open)
                return;
            m_connections[i].open = false;
            // The socket is still emitting its signal here, so its deletion is deferred; the
            // QPointer turns null once it is gone.
            if (QWebSocket *s = m_connections.at(i).socket)
                s->deleteLater();
            Q_EMIT connectionClosed(i);
        });

        // A refused connection is announced and counted like any other before it is closed.
        Q_EMIT connectionOpened(i);
        if (refuse)
            socket->close(refuseCode);
    }
}
