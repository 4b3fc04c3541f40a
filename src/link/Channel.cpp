// The realtime channel: one WebSocket to the cloud, kept alive by the service tick.
//
// Each connection attempt makes a new socket and a `ChannelLink`, the per-channel state that its handlers
// share: the queue of texts not yet handled and whether the channel has already been given up. The
// handlers only ever act for their own link, and a link is retired the moment its socket is replaced or
// closed for sign-out, so a replaced channel never touches the shared state again.
//
// Texts are handled strictly one after another through the link's queue. Handling a device list waits
// for the preferences write; texts arriving meanwhile wait their turn, so a later list can never be
// overwritten by an earlier one whose write finishes late, and the stored "devices" is always the list
// that is shown.
#include "link/Channel.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "app/Globals.h"
#include "app/MyHomePageState.h"
#include "app/Preferences.h"
#include "app/TlsTrust.h"
#include "link/DeviceListMessage.h"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <deque>
#include <memory>
#include <QCoroTimer>
#include <QUrl>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcLink, "lumivoke.link")

namespace {

// Upper bound of one incoming message and frame: far above any device list, low enough that a runaway
// peer cannot exhaust memory.
constexpr quint64 kMaxIncomingSize = 64ull * 1024 * 1024;

struct ChannelLink
{
    QPointer<QWebSocket> socket;
    std::deque<QString> pending; // texts received and not yet handled, oldest first
    bool draining = false;       // a handler is working through `pending`
    bool failed = false;         // the channel has been given up (failure steps ran or a bad text closed it)
    bool retired = false;        // replaced by a newer channel or closed for sign-out
};

// The link of the channel opened last. Weak: the handler connections and running handlers own it.
std::weak_ptr<ChannelLink> s_currentLink;

// The link may still act on the shared state: its socket exists and nothing has replaced it. The check
// reads no globals, so it is safe even after the globals that made the socket have gone (their
// destructor deletes the current socket).
bool isLive(const std::shared_ptr<ChannelLink> &link)
{
    return link && link->socket && !link->retired;
}

// Disconnects every handler of the current channel.
void cancelSubscription(Globals &g)
{
    for (const auto &connection : std::as_const(g.wsSubscription))
        QObject::disconnect(connection);
    g.wsSubscription.clear();
}

// Stops using the channel opened last for good: its handlers are cut and it is closed and deleted.
void retireCurrentChannel(Globals &g, bool polite)
{
    cancelSubscription(g);
    if (auto link = s_currentLink.lock()) {
        link->retired = true;
        link->pending.clear();
    }
    s_currentLink.reset();
    if (QWebSocket *old = g.wsChannel.data()) {
        if (polite && old->state() == QAbstractSocket::ConnectedState)
            old->close();
        else
            old->abort();
        old->deleteLater();
    }
    g.wsChannel = nullptr;
}


// The address of the channel. The token is one query value whatever characters it holds.
QUrl channelUrl(const QString &host, const QString &token)
{
    return QUrl(QStringLiteral("wss://") + host + QStringLiteral("/ws?device=0&token=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(token)),
                QUrl::StrictMode);
}

// Sends a text on the channel when it is open; false when there is none or it is not open.
bool sendOnChannel(const QString &text)
{
    QWebSocket *socket = globals().wsChannel.data();
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    return socket->sendTextMessage(text) > 0;
}

bool isPong(const QString &text)
{
    return text == QLatin1String("1") || text == QLatin1String("pong");
}

// A text that is not a command message: the channel is closed and the page rebuilt; no restore and no
// reconnection (the tick opens a new channel later).
void dropForBadText(const std::shared_ptr<ChannelLink> &link)
{
    Globals &g = globals();
    link->failed = true;
    link->pending.clear();
    g.socketConnected = false;
    cancelSubscription(g);
    if (link->socket)
        link->socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    if (g.homePageState)
        g.homePageState->rebuild();
}

ChannelMessage parseText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return parseChannelMessage(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// Texts from this size on are read on a worker thread, so that a large device list does not hold up the
// window while it is parsed.
constexpr qsizetype kParseInBackgroundSize = 64 * 1024;

// Started outside the coroutine: GCC 12 mishandles a lambda built inside a co_await expression.
QFuture<std::shared_ptr<ChannelMessage>> startParse(QString text)
{
    return QtConcurrent::run([text]() { return std::make_shared<ChannelMessage>(parseText(text)); });
}

// The steps for one text of the channel (the "connected" mark was already set on arrival).
QCoro::Task<> handleText(std::shared_ptr<ChannelLink> link, QString text)
{
    if (isPong(text)) {
        ReceivePong();
        co_return;
    }
    ChannelMessage message;
    if (text.size() < kParseInBackgroundSize) {
        message = parseText(text);
    } else {
        Globals *g = &globals();
        QFuture<std::shared_ptr<ChannelMessage>> parsing = startParse(text);
        std::shared_ptr<ChannelMessage> parsed = co_await parsing;
        if (!isLive(link) || link->failed || !isCurrentGlobals(g))
            co_return;
        message = std::move(*parsed);
    }
    if (!message.ok) {
        qCWarning(lcLink) << "the channel sent a text that is not a command message; closing it";
        dropForBadText(link);
        co_return;
    }
    if (message.isDeviceList) {
        Globals *g = &globals();
        g->listSwitches = std::move(message.list);
        ++g->listSwitchesGeneration;
        if (g->homePageState) {
            co_await prefSet(QString::fromLatin1("devices"), text);
            if (!isLive(link) || link->failed || !isCurrentGlobals(g))
                co_return;
            if (MyHomePageState *state = g->homePageState)
                state->rebuild();
        }
    }
    co_await RefreshView();
}

// Works through the link's queue, one text at a time, until it is empty or the channel is gone.
QCoro::Task<> drainTexts(std::shared_ptr<ChannelLink> link)
{
    link->draining = true;
    while (!link->pending.empty() && isLive(link) && !link->failed) {
        QString text = std::move(link->pending.front());
        link->pending.pop_front();
        co_await handleText(link, std::move(text));
    }
    link->draining = false;
}

void onTextReceived(const std::shared_ptr<ChannelLink> &link, const QString &text)
{
    if (!isLive(link) || link->failed)
        return;
    Globals &g = globals();
    g.socketConnected = true;
    g.silentTicks = 0;
    link->pending.push_back(text);
    if (!link->draining)
        drainTexts(link);
}

// The close and error handler: runs once per channel, and only while the channel is the current one.
QCoro::Task<> onChannelFailed(std::shared_ptr<ChannelLink> link)
{
    if (!isLive(link) || link->failed)
        co_return;
    link->failed = true;
    link->pending.clear();

    Globals *g = &globals();
    g->socketConnected = false;
    cancelSubscription(*g);
    if (link->socket)
        link->socket->abort();

    co_await RestoreOffline();
    co_await RefreshView();
    co_await QCoro::sleepFor(g->timing.reconnectDelay);
    // A newer channel or a sign-out during the pause: this channel has nothing more to do.
    if (!isLive(link) || !isCurrentGlobals(g))
        co_return;
    co_await ConnectToServer();
}

// The channel counts as failed: the same steps as when it closes.
void failCurrentChannel()
{
    if (auto link = s_currentLink.lock())
        onChannelFailed(link);
}

QString describeSocketError(QWebSocket *socket, QAbstractSocket::SocketError error)
{
    return QString::number(int(error)) + QLatin1String(" ") + (socket ? socket->errorString() : QString());
}

// Makes the socket of a new channel and subscribes its handlers; does not wait for the opening.
void openChannel(Globals &g, const QUrl &url)
{
    auto *socket = new QWebSocket();
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingSize);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingSize);
    socket->setSslConfiguration(sslConfigurationTrusting(g.settings.caCertificates));

    auto link = std::make_shared<ChannelLink>();
    link->socket = socket;
    g.wsChannel = socket;
    s_currentLink = link;

    // The handlers are in place before the opening starts, so no early signal is missed.
    g.wsSubscription << QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                         [link](const QString &text) { onTextReceived(link, text); });
    g.wsSubscription << QObject::connect(socket, &QWebSocket::disconnected, socket, [link] {
        qCInfo(lcLink).noquote() << "channel closed" << int(link->socket ? link->socket->closeCode() : 0)
                                 << (link->socket ? link->socket->closeReason() : QString());
        onChannelFailed(link);
    });
    g.wsSubscription << QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                                         socket, [link](QAbstractSocket::SocketError error) {
                                             qCInfo(lcLink).noquote()
                                                 << "channel error" << describeSocketError(link->socket, error);
                                             onChannelFailed(link);
                                         });

    socket->open(url);
}

} // namespace

QString commandMessage(std::string_view command, const boost::json::value &data)
{
    boost::json::object message;
    message["command"] = command;
    message["data"] = data;
    const std::string text = boost::json::serialize(message);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QCoro::Task<> initializeService()
{
    try {
        Globals &g = globals();
        if (!g.serviceTimer) {
            g.serviceTimer = std::make_unique<QTimer>();
            QObject::connect(g.serviceTimer.get(), &QTimer::timeout, g.serviceTimer.get(),
                             [] { serviceTick(); });
        }
        g.serviceTimer->setTimerType(Qt::CoarseTimer);
        g.serviceTimer->setSingleShot(false);
        g.serviceTimer->start(g.timing.tick);
    } catch (...) {
        qCWarning(lcLink) << "the service tick could not be started";
    }
    co_return;
}

QCoro::Task<> serviceTick()
{
    Globals &g = globals();
    if (g.timerBusy)
        co_return;
    try {
        if (!g.socketConnected)
            co_await ConnectToServer();
        if (!g.switchesRequested && g.socketConnected) {
            g.switchesRequested = true;
            GetSwitches();
        }
        if (g.pingCounter > 15) {
            g.pingCounter = 0;
            co_await GetSwitches();
        } else {
            ++g.pingCounter;
        }
        g.timerBusy = true;
        // Silence: the last `silentTicksLimit` pings went out a tick or more ago and nothing came back.
        if (g.socketConnected && g.silentTicks >= g.timing.silentTicksLimit) {
            qCInfo(lcLink) << "no answer on the channel for" << g.silentTicks << "ticks; giving it up";
            failCurrentChannel();
        } else {
            SendPing();
            if (g.socketConnected)
                ++g.silentTicks;
        }
    } catch (...) {
        qCWarning(lcLink) << "service tick failed";
    }
    g.timerBusy = false;
}

QCoro::Task<> ConnectToServer()
{
    Globals &g = globals();
    if (g.appToken.isEmpty())
        co_return;
    if (g.socketConnected)
        co_return;

    try {
        const QDateTime now = g.clock();
        const qint64 elapsedMs = g.connectTime.msecsTo(now);
        qCDebug(lcLink) << "connect attempt at" << now;
        qCDebug(lcLink) << "since the last attempt:" << elapsedMs << "ms";
        qCDebug(lcLink) << "since the last attempt:" << elapsedMs / 1000 << "s";
        if (elapsedMs < g.timing.reconnectThrottle.count())
            co_return;
        g.connectTime = now;

        retireCurrentChannel(g, false);
        g.silentTicks = 0;

        const QUrl url = channelUrl(g.serverHost, g.appToken);
        if (!url.isValid() || url.host().isEmpty()) {
            qCWarning(lcLink).noquote() << "cannot open a channel to" << g.serverHost;
            g.socketConnected = false;
            co_return;
        }
        qCInfo(lcLink).noquote() << "opening channel to" << g.serverHost;
        openChannel(g, url);
    } catch (...) {
        qCWarning(lcLink) << "opening the channel failed";
        g.socketConnected = false;
        cancelSubscription(g);
        if (QWebSocket *socket = g.wsChannel.data())
            socket->abort();
    }
}

void SendPing()
{
    sendOnChannel(QStringLiteral("0"));
}

void ReceivePong()
{
    MyHomePageState *state = globals().homePageState;
    if (state && !state->deviceConnected)
        GetSwitches();
}

QCoro::Task<bool> GetSwitches()
{
    co_return sendOnChannel(commandMessage("getswitches"));
}

void SendData(const QString &text)
{
    sendOnChannel(text);
}

QCoro::Task<> Readerverdeviceinfo()
{
    SendData(commandMessage("readserverdeviceinfo"));
    co_return;
}

QCoro::Task<> RestoreOffline()
{
    const QString stored = prefGet(QString::fromLatin1("devices")).value_or(QString());
    if (stored.isEmpty())
        co_return;
    // Only "ongetswitches" messages are ever stored under "devices".
    ChannelMessage message = parseText(stored);
    if (!message.ok || !message.isDeviceList) {
        qCWarning(lcLink) << "the stored device list is not readable; keeping the current one";
        co_return;
    }
    Globals &g = globals();
    g.listSwitches = std::move(message.list);
    ++g.listSwitchesGeneration;
}

QCoro::Task<> RefreshView()
{
    if (MyHomePageState *state = globals().homePageState)
        state->rebuild();
    co_return;
}

void CloseChannel()
{
    Globals &g = globals();
    retireCurrentChannel(g, true);
    g.socketConnected = false;
}
