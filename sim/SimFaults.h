#pragma once

// Faults the cloud can be told to show, for end-to-end tests and demos of a bad network. With every
// switch off the sim writes its replies through Qt's responder and answers as a well-behaved cloud.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <boost/json/value.hpp>

#include <chrono>
#include <string>
#include <vector>

class QAbstractHttpServer;
class QTcpSocket;

namespace lumivoke::sim {

struct Account;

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

// A flood of device lists on every open channel: `rate` lists a second for `duration`. Each list differs
// from the one before (the relays' values spell the list's serial number in binary, the serial counting
// on across floods), unless `same` asks for one list, with a serial of its own, sent over and over.
// With `hugeDescription` above zero the account's first board takes a description of that many bytes of
// UTF-8 (and keeps it after the flood).
struct Flood
{
    int rate = 1000;
    std::chrono::milliseconds duration{10000};
    bool same = false;
    qsizetype hugeDescription = 0;
};

// What a flood did, told when it ends. A list is made when at least one channel can take it; a channel
// that still has `kFloodBacklog` bytes or more unsent is skipped for that list.
struct FloodReport
{
    qint64 planned = 0;     // rate times duration
    qint64 made = 0;        // lists made and sent on at least one channel
    qint64 sent = 0;        // texts written, over all channels
    qint64 skipped = 0;     // texts not written because the channel was backed up
    qint64 late = 0;        // lists whose time came and that were not made before the flood's end
    quint64 lastSerial = 0; // serial of the last list made; 0 when none was
    qint64 endedAt = 0;     // the end, in milliseconds of std::chrono::steady_clock (the same clock for
                            // every process of the machine: CLOCK_MONOTONIC on Linux)
};

inline constexpr qint64 kFloodBacklog = 8 * 1024 * 1024;

// Reads "RATE,SECONDS" (seconds may have a fraction); false when either is not a positive number.
bool readFloodRate(const QString &text, Flood *flood);

// Sets the account's relays, in list order, to the bits of `serial` as FloodLists::text spells them.
void spellSerial(Account &account, quint64 serial);

// A description of `bytes` bytes of UTF-8.
QString hugeDescription(qsizetype bytes);

// The texts of one account's flood, made from its list message as the sim sends it.
class FloodLists
{
public:
    explicit FloodLists(const std::string &listMessage);
    FloodLists(const FloodLists &) = delete;
    FloodLists &operator=(const FloodLists &) = delete;
    // The list message whose relay values are the bits of `serial`, lowest bit on the first relay (an
    // account of n relays spells only the low n bits; relays past the 64th keep their value).
    QString text(quint64 serial);

private:
    boost::json::value m_message;
    std::vector<boost::json::value *> m_values; // "Value" of each entry, in list order
};

} // namespace lumivoke::sim
