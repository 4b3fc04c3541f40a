#include "SimFaults.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace lumivoke::sim {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

QByteArray head(int status, const QByteArray &contentType, qsizetype bodySize)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
           "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(bodySize) +
           "\r\nConnection: close\r\n\r\n";
}

// Writes `bytes` a piece at a time on a timer that belongs to the socket, so it ends with the socket.
void trickle(QTcpSocket *socket, QByteArray bytes, qsizetype step, std::chrono::milliseconds interval)
{
    auto *timer = new QTimer(socket);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, socket,
                     [socket, timer, bytes = std::move(bytes), step = qMax<qsizetype>(1, step),
                      at = qsizetype(0)]() mutable {
                         if (socket->state() != QAbstractSocket::ConnectedState) {
                             timer->deleteLater();
                             return;
                         }
                         socket->write(bytes.mid(at, step));
                         at += step;
                         if (at >= bytes.size()) {
                             timer->deleteLater();
                             socket->disconnectFromHost();
                         }
                     });
    timer->start();
}

} // namespace

void writeFaultyReply(QTcpSocket *socket, const ReplyFault &fault, int status, const QByteArray &contentType,
                      const QByteArray &body)
{
    const QByteArray reply = head(status, contentType, body.size()) + body;
    switch (fault.mode) {
    case ReplyFault::Mode::Whole:
        socket->write(reply);
        return;
    case ReplyFault::Mode::Cut:
        // disconnectFromHost sends what was written before it closes, so the peer sees a reply that stops.
        socket->write(reply.left(reply.size() - body.size() + body.size() / 2));
        socket->disconnectFromHost();
        return;
    case ReplyFault::Mode::Trickle:
        trickle(socket, reply, fault.trickleBytes, fault.trickleInterval);
        return;
    }
}

bool setListening(QAbstractHttpServer &server, bool on, const QHostAddress &address, quint16 port)
{
    bool ok = true;
    for (QTcpServer *listener : server.servers()) {
        if (!on)
            listener->close();
        else if (!listener->isListening())
            ok = listener->listen(address, port) && ok;
    }
    return ok;
}

void dropConnections(QAbstractHttpServer &server)
{
    for (QTcpServer *listener : server.servers()) {
        QList<QPointer<QTcpSocket>> sockets;
        for (QTcpSocket *socket : listener->findChildren<QTcpSocket *>())
            sockets << socket;
        for (const QPointer<QTcpSocket> &socket : std::as_const(sockets))
            if (socket)
                socket->abort();
    }
}

QString garbageText()
{
    return QStringLiteral("<html><body><h1>502 Bad Gateway</h1></body></html>");
}

QString oversizeText(const std::string &list, qsizetype bytes)
{
    QByteArray text(list.data(), qsizetype(list.size()));
    if (text.size() < bytes)
        text.append(bytes - text.size(), ' ');
    return QString::fromUtf8(text);
}

} // namespace lumivoke::sim
