/*
 * Makes the simulated cloud misbehave on request, at three levels. HTTP replies are written
 * straight to the socket so that they can stop halfway or drip out; listeners can be closed and
 * reopened and accepted connections aborted; and unusable, oversized or rapidly changing texts can
 * be produced. For floods, a serial number is spelled in binary over the relays, both in the
 * account's own state and in a list message parsed once and then edited in place.
 */
#include "SimFaults.h"

#include "SimState.h"

#include <boost/json.hpp>

#include <QAbstractHttpServer>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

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
        // Other codes get a filler phrase; the number in front of it carries the meaning.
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
    // The lambda is mutable because it keeps its own position in `bytes`. The step is at least 1,
    // since a step of 0 would never move `at` to the end. With 250 bytes and a step of 100, three
    // ticks write 100, 100 and 50 bytes, the first one interval after the start.
    QObject::connect(timer, &QTimer::timeout, socket,
                     [socket, timer, bytes = std::move(bytes), step = qMax<qsizetype>(1, step),
                      at = qsizetype(0)]() mutable {
                         if (socket->state() != QAbstractSocket::ConnectedState) {
                             // deleteLater, because this code runs inside the timer's own signal.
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
    // Reply size minus body size is the length of the head. With a 101-byte body, the head and 50
    // body bytes go out.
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
        // `listen` stands before `&& ok` so that one failure doesn't keep the remaining listeners
        // from being tried. Listeners that are already open are left alone.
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
        // abort() can emit signals at once, and a handler may delete sockets; QPointer turns such
        // entries null before the loop reaches them.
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
    // A blank is one byte in UTF-8, so the size comes out exact: a 10-byte list asked for at 25
    // gets 15 blanks.
    if (text.size() < bytes)
        text.append(bytes - text.size(), ' ');
    return QString::fromUtf8(text);
}

bool readFloodRate(const QString &text, Flood *flood)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool rateOk = false, secondsOk = false;
    const int rate = parts.size() == 2 ? parts[0].toInt(&rateOk) : 0;
    const double seconds = parts.size() == 2 ? parts[1].toDouble(&secondsOk) : 0;
    // `!(seconds > 0)` also turns away NaN, which `seconds <= 0` would let through. `flood` is
    // written only after every check, so a refused text leaves it unchanged; "500,2.5" gives rate
    // 500 and 2500 ms.
    if (!rateOk || !secondsOk || rate <= 0 || !(seconds > 0) || seconds > 24 * 3600)
        return false;
    flood->rate = rate;
    flood->duration = std::chrono::milliseconds(qint64(std::llround(seconds * 1000)));
    return true;
}

void spellSerial(Account &account, quint64 serial)
{
    // The bit position runs on across boards instead of restarting at each one. Serial 5 (binary
    // 101) sets the first three relays to 1, 0, 1 and the others to 0. The limit of 64 avoids a
    // shift as wide as the type, which is undefined.
    size_t bit = 0;
    for (Board &board : account.boards)
        for (Relay &relay : board.relays)
            if (bit < 64)
                relay.value = int((serial >> bit++) & 1);
}

QString hugeDescription(qsizetype bytes)
{
    // Persian words, as a user's own text would be, filled up to the size with dots.
    static const std::string word = "توضیحات برد ";
    std::string description;
    description.reserve(size_t(bytes) + word.size());
    // Only whole words are added, so no multi-byte character is split, and one-byte dots fill the
    // rest. The word takes 22 bytes, so 50 bytes become two words and 6 dots.
    while (description.size() + word.size() <= size_t(bytes))
        description += word;
    description.append(size_t(bytes) - description.size(), '.');
    return QString::fromStdString(description);
}

FloodLists::FloodLists(const std::string &listMessage) : m_message(boost::json::parse(listMessage))
{
    boost::json::array &entries = m_message.as_object()["data"].as_array();
    // The stored pointers lead into `m_message`, so the tree must keep its shape afterwards;
    // copying is disabled because a copy would point into the source's tree.
    for (boost::json::value &entry : entries)
        if (m_values.size() < 64)
            m_values.push_back(&entry.as_object()["Value"]);
}

QString FloodLists::text(quint64 serial)
{
    // Only the values are overwritten, as the strings "1" and "0", so each call serializes the
    // same tree without parsing again.
    for (size_t bit = 0; bit < m_values.size(); ++bit)
        *m_values[bit] = (serial >> bit) & 1 ? "1" : "0";
    const std::string text = boost::json::serialize(m_message);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace lumivoke::sim
