#pragma once

// One WebSocket of the channel (WebSocketClient), read and written on a network thread. Reading a large
// message costs milliseconds per megabyte (TLS, the check of its UTF-8): on the network thread it never
// holds up the window. The owner's thread sees only whole texts, through an inbox:
//   - `textsWaiting` says that the inbox holds texts; `takeUtf8` takes them one at a time, oldest first;
//   - a device list replaces any older list still waiting, so however fast lists arrive, at most one
//     waits while the owner works on another. A text waits as its UTF-8 and is converted when taken, so a
//     list replaced before it is taken costs no conversion.
// Everything else (opening, sending, closing) is called on the owner's thread and carried out on the
// network thread in call order.

#include <functional>
#include <memory>
#include <optional>
#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QWebSocketProtocol>

class QThread;
class ChannelSocketWorker;
struct ChannelInbox;

class ChannelSocket : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QSslConfiguration ssl;
        quint64 maxMessageSize = 0; // also the largest frame
        // Called on the network thread with each text as it arrives, before it enters the inbox (for
        // measurements).
        std::function<void(const QString &)> onArrival;
    };

    // The socket lives on `networkThread`, which must run an event loop while the handle is in use. The
    // handle must go before the thread stops: the socket is then deleted there, at the latest when the
    // thread finishes.
    ChannelSocket(QThread *networkThread, const Options &options, QObject *parent = nullptr);
    ~ChannelSocket() override;

    // Starts the opening handshake; `opened` follows, or one of `failed` and `refused`.
    void open(const QUrl &url);
    // Hands a text to the socket; false when the socket is not open (nothing is sent then).
    bool send(const QString &text);
    // Closes with a close frame (when open), or cuts the connection at once.
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    void abort();

    // The address given to `open`.
    QUrl requestUrl() const { return m_url; }
    // The handshake has completed and the socket has not closed since.
    bool isOpen() const { return m_open; }
    // How many texts `send` has handed to the socket.
    quint64 textsSent() const { return m_textsSent; }

    // The oldest text waiting, as the UTF-8 it came in (no conversion at all), if any. Once the inbox is
    // found empty, the next text to arrive is announced again by `textsWaiting`.
    std::optional<QByteArray> takeUtf8();

    // A text that starts like a device list as the service writes it.
    static bool looksLikeDeviceList(const QByteArray &utf8);

Q_SIGNALS:
    void opened();
    // The inbox was empty (or found empty by `takeUtf8`) and now holds a text.
    void textsWaiting();
    // How the channel ended, told once, after the socket has settled (so a close frame that came with
    // the end of the connection counts whichever the socket reported first):
    //   - `refused`: the cloud does not take the token; it closed the channel with 1008 (policy violated)
    //     or answered the upgrade with HTTP 401 or 403. `how` says which, for the log;
    //   - `failed`: any other error (a network drop, a refused TLS handshake, another HTTP status);
    //   - `closed`: a closing handshake with any other code.
    void closed(int closeCode, const QString &closeReason);
    void failed(QAbstractSocket::SocketError error, const QString &description);
    void refused(const QString &how);

private:
    ChannelSocketWorker *m_worker; // deleted on the network thread once this handle goes
    std::shared_ptr<ChannelInbox> m_inbox;
    QUrl m_url;
    bool m_open = false;
    quint64 m_textsSent = 0;
};
