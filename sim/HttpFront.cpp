#include "HttpFront.h"

#include <QTcpSocket>
#include <QWebSocket>

namespace lumivoke::sim {

void HttpReply::write(QHttpServerResponder::StatusCode status, const QByteArray &contentType,
                      const QByteArray &body)
{
    if (m_responder)
        m_responder->write(body, {{"Content-Type", contentType}}, status);
    else
        writeFaultyReply(m_socket, m_fault, int(status), contentType, body);
}

HttpFront::HttpFront(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler))
{
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A WebSocket upgrade is accepted here and answered by the server's WebSocket handshake
    // (newWebSocketConnection); writing a response of our own would break it.
    if (request.value(QByteArrayLiteral("upgrade"))
            .compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) == 0) {
        m_upgrades.removeAll(nullptr);
        m_upgrades.append(socket);
        return true;
    }
    // Replies are written in several small pieces: send each at once rather than waiting for acknowledgements.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_fault.mode != ReplyFault::Mode::Whole) {
        HttpReply reply(nullptr, socket, m_fault);
        m_handler(request, reply);
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    HttpReply reply(&responder, socket, m_fault);
    m_handler(request, reply);
    return true;
}

QTcpSocket *HttpFront::takeTransport(const QWebSocket &channel)
{
    for (qsizetype i = 0; i < m_upgrades.size(); ++i) {
        QTcpSocket *socket = m_upgrades.at(i);
        if (socket && socket->peerPort() == channel.peerPort() &&
            socket->peerAddress() == channel.peerAddress()) {
            m_upgrades.removeAt(i);
            return socket;
        }
    }
    return nullptr;
}

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace lumivoke::sim
