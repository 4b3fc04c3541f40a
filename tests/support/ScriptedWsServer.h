#pragma once

// A scripted TLS WebSocket peer for tests of the realtime channel. It listens on 127.0.0.1 (a free port)
// with the test certificate for "localhost", accepts every client, records each connection's request URL
// and every text it receives, and answers as the test scripts it: fixed replies to known texts (by default
// "1" to the ping "0"), texts sent on demand, silence with the connection kept open, closing a connection,
// or refusing connections (closed as soon as they are accepted).

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

class QWebSocket;
class QWebSocketServer;

class ScriptedWsServer : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedWsServer(QObject *parent = nullptr);
    ~ScriptedWsServer() override;

    // Starts listening with LUMIVOKE_TEST_CERT_DIR/<certificate>.pem and <certificate>.key ("server": signed
    // by the test CA; "untrusted": signed by an unknown CA); false when it cannot.
    bool listen(const QString &certificate = QStringLiteral("server"));
    quint16 port() const;
    // "localhost:<port>", the form of the client's server host.
    QString hostAndPort() const;

    // The script. A received text found in `replies` is answered with its value on the same connection,
    // unless `silent` is set (then nothing is ever sent unasked, but connections stay open). With
    // `refuse`, each new connection is closed with `refuseCode` right after it has been accepted (1008, the
    // cloud's answer to a token it does not know, unless the test says otherwise).
    QHash<QString, QString> replies;
    bool silent = false;
    bool refuse = false;
    QWebSocketProtocol::CloseCode refuseCode = QWebSocketProtocol::CloseCodePolicyViolated;

    // Records. Connections are numbered from 0 in the order they were accepted; -1 means the newest.
    int connectionCount() const { return int(m_connections.size()); }
    QUrl requestUrl(int connection = -1) const;
    QStringList texts(int connection = -1) const;
    // Every text received on any connection, in arrival order.
    QStringList allTexts() const { return m_allTexts; }
    // How often `text` has been received, over all connections.
    int received(const QString &text) const { return int(m_allTexts.count(text)); }
    bool isOpen(int connection = -1) const;
    int openConnections() const;

    // Actions on an accepted connection; false when there is no such open connection.
    bool sendText(const QString &text, int connection = -1);
    bool closeConnection(int connection = -1,
                         QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    // Drops the connection's TCP link at once, without a closing handshake.
    bool abortConnection(int connection = -1);

Q_SIGNALS:
    void connectionOpened(int connection);
    void textReceived(int connection, const QString &text);
    void connectionClosed(int connection);

private:
    struct Connection
    {
        QPointer<QWebSocket> socket;
        QUrl requestUrl;
        QStringList texts;
        bool open = true;
    };
    int index(int connection) const;
    void onNewConnection();

    QWebSocketServer *m_server;
    QList<Connection> m_connections;
    QStringList m_allTexts;
};
