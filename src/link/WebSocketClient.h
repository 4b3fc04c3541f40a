#pragma once

// The client side of one WebSocket (RFC 6455) over a QSslSocket, for the channel's network thread. It is
// made for large texts: a text is kept as the UTF-8 bytes it came in, read straight from the TLS socket
// into one buffer, checked once whole, and never converted here (the reader converts the texts it
// takes). What it does:
//   - the opening handshake (the upgrade, checked against its key), over TLS with the configuration given;
//   - texts, whole or in fragments, with control frames between the fragments; binary messages are
//     read and dropped;
//   - a ping is answered with a pong carrying its data; pongs are dropped;
//   - the closing handshake from either side, with the code and the reason;
//   - what it sends is one masked frame per text;
//   - it closes with 1009 a message or a frame larger than the limit, with 1007 a text (or a close
//     reason) that is not UTF-8, and with 1002 any other breach of the protocol.

#include <optional>
#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QWebSocketProtocol>

class QSslSocket;

class WebSocketClient : public QObject
{
    Q_OBJECT
public:
    // `maxMessageSize` also bounds a frame; 0: no limit.
    WebSocketClient(const QSslConfiguration &ssl, quint64 maxMessageSize, QObject *parent = nullptr);
    // Sends a close frame (1001, going away) when the connection is open.
    ~WebSocketClient() override;

    // wss:// over TLS, ws:// in the clear.
    void open(const QUrl &url);
    void sendText(const QString &text);
    // Starts the closing handshake, or cuts the connection when it is not open yet.
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal,
               const QString &reason = QString());
    void abort();

    QAbstractSocket::SocketState state() const;
    // The code and reason of the closing handshake: the peer's when it closed first, else ours.
    QWebSocketProtocol::CloseCode closeCode() const { return m_closeCode; }
    QString closeReason() const { return m_closeReason; }
    // The HTTP status that answered the upgrade instead of 101; 0 when there was none.
    int upgradeStatus() const { return m_upgradeStatus; }
    QString errorString() const { return m_errorString; }

Q_SIGNALS:
    void connected();
    // A whole text, as UTF-8 (already checked).
    void textReceived(const QByteArray &utf8);
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    enum class Stage { Idle, Upgrading, Open, Closing, Done };

    void onEncrypted();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void fail(QAbstractSocket::SocketError error, const QString &text);
    bool readUpgrade();
    // Reads frames while whole parts of them are there; false once the connection is being failed.
    bool readFrames();
    bool readHeader();
    bool readPayload();
    bool finishFrame();
    bool handleControl();
    // Fails the connection: a close frame with `code` and the end of the TCP connection.
    bool failWith(QWebSocketProtocol::CloseCode code, const QString &reason);
    void writeFrame(quint8 opCode, const char *data, qsizetype size);
    void endConnection();
    void sendClose(QWebSocketProtocol::CloseCode code, const QString &reason);

    const quint64 m_maxMessageSize;
    QSslSocket *m_socket;
    Stage m_stage = Stage::Idle;
    QUrl m_url;
    QByteArray m_key;
    QByteArray m_upgradeAnswer; // read so far, until the blank line

    // The frame being read: its header (up to 14 bytes) and, once that is whole, its payload.
    uchar m_header[14] = {};
    int m_headerRead = 0;
    bool m_inPayload = false;
    quint8 m_opCode = 0;
    bool m_final = false;
    quint64 m_payloadLeft = 0;
    QByteArray m_control; // the payload of a control frame
    // The message being assembled from its frames.
    std::optional<quint8> m_messageOpCode;
    QByteArray m_message;

    bool m_failed = false; // a close frame for a breach of the protocol has gone out
    bool m_closeSent = false;
    bool m_closeReceived = false;
    QWebSocketProtocol::CloseCode m_closeCode = QWebSocketProtocol::CloseCodeNormal;
    QString m_closeReason;
    int m_upgradeStatus = 0;
    QString m_errorString;
};
