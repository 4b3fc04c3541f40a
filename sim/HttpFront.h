#pragma once

#include "SimFaults.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

class QWebSocket;

namespace lumivoke::sim {

// The one reply to a request: through Qt's responder, or written by hand under the front's reply fault.
class HttpReply
{
public:
    void write(QHttpServerResponder::StatusCode status, const QByteArray &contentType,
               const QByteArray &body);

private:
    friend class HttpFront;
    HttpReply(QHttpServerResponder *responder, QTcpSocket *socket, const ReplyFault &fault)
        : m_responder(responder), m_socket(socket), m_fault(fault)
    {}

    QHttpServerResponder *m_responder; // null under a fault
    QTcpSocket *m_socket;
    const ReplyFault &m_fault;
};

// An HTTP(S) server that hands every request, whatever its method and path, to one function;
// WebSocket upgrades go to QAbstractHttpServer::newWebSocketConnection instead.
class HttpFront final : public QAbstractHttpServer
{
public:
    using Handler = std::function<void(const QHttpServerRequest &, HttpReply &)>;

    explicit HttpFront(Handler handler, QObject *parent = nullptr);

    // How the following replies are written (the WebSocket handshake is Qt's and never affected).
    void setReplyFault(const ReplyFault &fault) { m_fault = fault; }
    const ReplyFault &replyFault() const { return m_fault; }

    // The connection a WebSocket that was upgraded here runs on, once (null when it is not found). Its
    // unsent bytes count what the WebSocket does not: over TLS, what is encrypted and not yet sent.
    QTcpSocket *takeTransport(const QWebSocket &channel);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler m_handler;
    ReplyFault m_fault;
    QList<QPointer<QTcpSocket>> m_upgrades; // connections that asked for a WebSocket, not yet taken
};

} // namespace lumivoke::sim
