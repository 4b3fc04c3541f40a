#pragma once

// Faults the cloud can be told to show, for end-to-end tests and demos of a bad network. With every
// switch off the sim writes its replies through Qt's responder and answers as a well-behaved cloud.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <string>

class QAbstractHttpServer;
class QTcpSocket;

namespace lumivoke::sim {

// How the cloud writes its HTTP replies.
struct ReplyFault
{
    enum class Mode {
        Whole,   // no fault
        Cut,     // the status line, the headers and half the body, then the connection is closed
        Trickle, // the whole reply, `trickleBytes` bytes at a time with `trickleInterval` between them
    };
    Mode mode = Mode::Whole;
    qsizetype trickleBytes = 1;
    std::chrono::milliseconds trickleInterval{100};
};

// Writes one HTTP/1.1 reply by hand under a fault (not Whole), with a Content-Length of the whole body
// and "Connection: close". A cut closes the connection at once after its part; a trickle closes it after
// its last byte, and stops when the peer goes away first.
void writeFaultyReply(QTcpSocket *socket, const ReplyFault &fault, int status, const QByteArray &contentType,
                      const QByteArray &body);

// Stops every listening socket of the server (new connections are refused by the system; accepted ones
// stay), or listens again on the address and port it had. False when listening again fails.
bool setListening(QAbstractHttpServer &server, bool on, const QHostAddress &address, quint16 port);

// Aborts every connection the server has accepted and still owns (idle HTTP keep-alive connections).
void dropConnections(QAbstractHttpServer &server);

// A text that is no JSON at all, such as a proxy in front of the cloud might send.
QString garbageText();

// The list message padded with trailing blanks to `bytes` bytes of UTF-8 (as it is when already longer):
// still a valid list, only too large for a client with a lower limit.
QString oversizeText(const std::string &list, qsizetype bytes);

} // namespace lumivoke::sim
