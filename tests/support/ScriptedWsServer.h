#pragma once

// A scripted TLS WebSocket peer for tests of the realtime channel. It listens on 127.0.0.1 (a free port)
// with the test certificate for "localhost", accepts every client, records each connection's request URL
// and every text it receives, and answers as the test scripts it: fixed replies to known texts (by default
// "1" to the ping "0"), texts sent on demand, silence with the connection kept open, closing a connection,
// or refusing connections (closed as soon as they are accepted, in one of the ways a cloud does it).

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

class QSslServer;
class QSslSocket;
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
    // `refuse`, each new connection is refused as `refusal` says, with `refuseCode` (1008, the cloud's
    // answer to a token it does not know, unless the test says otherwise) or `refuseStatus`.
    enum class Refusal {
        CloseHandshake,    // a close frame; the connection ends as the WebSocket's closing handshake does
        CloseThenTlsClose, // a close frame; once it has gone out, the TLS connection is closed
        CloseThenDrop,     // a close frame; once it has gone out, the TCP link is dropped (no TLS close)
        CloseAndTlsCloseAtOnce, // a close frame and the end of the TLS connection, sent together
        UpgradeStatus,          // the upgrade is answered with the HTTP status `refuseStatus` instead of 101
    };
    QHash<QString, QString> replies;
    bool silent = false;
    bool refuse = false;
    Refusal refusal = Refusal::CloseHandshake;
    QWebSocketProtocol::CloseCode refuseCode = QWebSocketProtocol::CloseCodePolicyViolated;
    int refuseStatus = 401;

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
    // Refuses an open connection now, as `refusal` and `refuseCode` say (a token revoked while it is used).
    bool refuseConnection(int connection = -1);

Q_SIGNALS:
    void connectionOpened(int connection);
    void textReceived(int connection, const QString &text);
    void connectionClosed(int connection);

private:
    struct Connection
    {
        QPointer<QWebSocket> socket;
        QPointer<QSslSocket> link; // the TLS connection under it
        QUrl requestUrl;
        QStringList texts;
        bool open = true;
    };
    int index(int connection) const;
    void onEncrypted();
    void answerUpgradeWithStatus(QSslSocket *link);
    void onNewConnection();

    // TLS connections are accepted here and handed to the WebSocket server for their upgrade, unless the
    // upgrade is to be refused with an HTTP status.
    QSslServer *m_listener;
    QWebSocketServer *m_server;
    QList<QPointer<QSslSocket>> m_handedOver; // waiting for their upgrade
    QList<Connection> m_connections;
    QStringList m_allTexts;
};
