#include "HttpFront.h"

#include <QTcpSocket>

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
    if (request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) == 0)
        return true;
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

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace lumivoke::sim
