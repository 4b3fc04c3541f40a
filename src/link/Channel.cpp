// The realtime channel: one WebSocket to the cloud, kept alive by the service tick.
//
// Each connection attempt makes a new socket and a `ChannelLink`, the per-channel state that its handlers
// share: whether its texts are being handled and whether the channel has already been given up. The
// handlers only ever act for their own link, and a link is retired the moment its socket is replaced or
// closed for sign-out (or the channel object goes away), so a replaced channel never touches the shared
// state again.
//
// The socket is read on a network thread (see ChannelSocket). Texts are handled strictly one after another,
// taken from the socket's inbox, where a waiting list gives way to a newer one. A large text is converted,
// fingerprinted and parsed on a worker thread; the UI thread only swaps the parsed list in. A list that
// repeats the one shown is recognised by its fingerprint and neither parsed nor applied nor stored. The
// stored "devices" is written off the UI thread as UTF-8, the newest waiting list only, never one equal
// to the stored one. No list text is kept once it has been parsed and written.
#include "link/Channel.h"

#include "core/BackgroundWork.h"

#include "core/AppContext.h"
#include "core/Json.h"
#include "core/MemoryTuning.h"
#include "core/TlsTrust.h"
#include "link/DeviceListMessage.h"
#include "link/DeviceListStore.h"

#include <boost/json/object.hpp>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>

Q_LOGGING_CATEGORY(lcLink, "lumivoke.link")

struct ChannelLink
{
    QPointer<ChannelSocket> socket;
    bool draining = false;       // a handler is working through the socket's inbox
    bool failed = false;         // the channel has been given up (failure steps ran or a bad text closed it)
    bool retired = false;        // replaced by a newer channel, closed for sign-out, or its Channel is gone
};

namespace {

// Upper bound of one incoming message and frame: far above any device list, low enough that a runaway
// peer cannot exhaust memory.
constexpr quint64 kMaxIncomingSize = 64ull * 1024 * 1024;

// Texts from this size on are read on a worker thread, so that a large device list does not hold up the
// window while it is parsed.
constexpr qsizetype kParseInBackgroundSize = 64 * 1024;

// The link may still act on the shared state: its socket exists and nothing has replaced it. The check
// reads only the link, so it is safe after the Channel that made it has gone.
bool isLive(const std::shared_ptr<ChannelLink> &link)
{
    return link && link->socket && !link->retired;
}

// The address of the channel. The token is one query value whatever characters it holds.
QUrl channelUrl(const QString &host, const QString &token)
{
    return QUrl(QStringLiteral("wss://") + host + QStringLiteral("/ws?device=0&token=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(token)),
                QUrl::StrictMode);
}

bool isPong(const QByteArray &text)
{
    return text == "1" || text == "pong";
}

// The worker holds the only reference to the text, so it goes as soon as it has been read. After the first
// large list of a channel, what the transport and the conversion freed goes back to the system at once: the
// allocator would otherwise keep it for lists to come (see tuneAllocatorForLargeTexts), and the first list is
// also the start-up's peak (9 MiB less at 3,000 boards). Only for large lists: a small one frees little (2
// MiB at 300 boards), and handing memory back holds the allocator's locks while the window may still be
// building its screens.
QFuture<std::shared_ptr<ReadText>> startRead(QByteArray text, TextFingerprint known, bool checkRepeat,
                                             ListDigester digester, bool releaseAfter)
{
    return runInBackground([text = std::move(text), known, checkRepeat, digester, releaseAfter]() mutable {
        auto read = std::make_shared<ReadText>(readChannelText(std::move(text), known, checkRepeat, digester));
        if (releaseAfter)
            releaseFreeMemory();
        return read;
    });
}

QFuture<std::shared_ptr<ReadText>> startReadUtf8(QByteArray utf8, ListDigester digester)
{
    return runInBackground([utf8 = std::move(utf8), digester]() mutable {
        return std::make_shared<ReadText>(readChannelText(std::move(utf8), TextFingerprint(), false, digester));
    });
}

// A first list at least this long (bytes, about 1,700 boards) hands back what its reading freed.
constexpr qsizetype kReleaseAfterFirstListSize = 2 * 1024 * 1024;
// Quiet time after which memory freed by large texts is handed back to the system.
constexpr int kTrimDelayMs = 1000;
constexpr qsizetype kTrimAfterBytes = 4 * 1024 * 1024;

} // namespace

Channel::Channel(AppContext &context, DeviceListStore &store, QObject *parent)
    : QObject(parent), m_ctx(context), m_store(store), m_reconnection(new Reconnection(context, *this))
{
    // The first connection attempt passes the throttle at once.
    m_connectTime = m_ctx.clock().addMSecs(-3'600'000);
    m_networkThread.setObjectName(QStringLiteral("lumivoke-network"));
    m_networkThread.start();
    m_serviceTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_serviceTimer, &QTimer::timeout, this, [this] { serviceTick(); });
    // A channel serves one session: a sign-in or a sign-out ends the channel of the session before, with
    // its list; a renewed token moves the session to a channel of its own at once.
    connect(&m_ctx.session, &Session::signedIn, this, &Channel::endSessionChannel);
    connect(&m_ctx.session, &Session::signedOut, this, &Channel::endSessionChannel);
    connect(&m_ctx.session, &Session::renewed, this, [this] { reconnectWithNewToken(); });
    m_trimTimer.setSingleShot(true);
    m_trimTimer.setInterval(kTrimDelayMs);
    connect(&m_trimTimer, &QTimer::timeout, this, [this] {
        m_bytesSinceTrim = 0;
        // The allocator keeps what large lists freed (see tuneAllocatorForLargeTexts): once they stop
        // coming it goes back to the system, off the UI thread.
        (void)QtConcurrent::run([] { releaseFreeMemory(); });
    });
}

Channel::~Channel()
{
    retireCurrentChannel(false);
    // Retired sockets waiting for their deletion go now, so that theirs is queued before the thread ends.
    qDeleteAll(findChildren<ChannelSocket *>(Qt::FindDirectChildrenOnly));
    m_networkThread.quit();
    m_networkThread.wait();
}

QString Channel::commandMessage(std::string_view command, const boost::json::value &data)
{
    boost::json::object message;
    message["command"] = command;
    message["data"] = data;
    return jsonSerialize(message);
}

void Channel::setSocketConnected(bool up)
{
    if (!up)
        setHasFreshList(false);
    if (m_socketConnected == up)
        return;
    m_socketConnected = up;
    Q_EMIT socketConnectedChanged();
}

void Channel::setHasFreshList(bool fresh)
{
    if (m_hasFreshList == fresh)
        return;
    m_hasFreshList = fresh;
    Q_EMIT hasFreshListChanged();
}

void Channel::cancelSubscription()
{
    for (const auto &connection : std::as_const(m_subscription))
        QObject::disconnect(connection);
    m_subscription.clear();
}

// Stops using the channel opened last for good: its handlers are cut and it is closed and deleted.
void Channel::retireCurrentChannel(bool polite)
{
    cancelSubscription();
    if (m_link) {
        m_link->retired = true;
        m_link.reset();
    }
    if (ChannelSocket *old = m_socket.data()) {
        if (polite && old->isOpen())
            old->close();
        else
            old->abort();
        old->deleteLater();
    }
    m_socket = nullptr;
}

// Sends a text on the channel when it is open; false when there is none or it is not open.
bool Channel::sendOnChannel(const QString &text)
{
    ChannelSocket *socket = m_socket.data();
    return socket && socket->send(text);
}

// A text that is not a command message: the channel is closed and the page refreshed; no restore and no
// reconnection (the tick opens a new channel later).
void Channel::dropForBadText(const std::shared_ptr<ChannelLink> &link)
{
    link->failed = true;
    setSocketConnected(false);
    cancelSubscription();
    if (link->socket)
        link->socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    Q_EMIT refreshNeeded();
}

// The steps for one text of the channel (the "connected" mark was already set on arrival).
QCoro::Task<> Channel::handleText(std::shared_ptr<ChannelLink> link, QByteArray text)
{
    if (isPong(text)) {
        receivePong();
        co_return;
    }
    // Only what starts like a device list can be recognised as a repeat of the list shown.
    const bool checkRepeat = ChannelSocket::looksLikeDeviceList(text) && !m_appliedList.isNull();
    const qsizetype size = text.size();
    ReadText read;
    if (size < kParseInBackgroundSize) {
        read = readChannelText(std::move(text), m_appliedList, checkRepeat, m_digester);
    } else {
        QFuture<std::shared_ptr<ReadText>> reading =
            startRead(std::move(text), m_appliedList, checkRepeat, m_digester,
                      !m_hasFreshList && size >= kReleaseAfterFirstListSize);
        std::shared_ptr<ReadText> done = co_await reading;
        if (!isLive(link) || link->failed)
            co_return;
        read = std::move(*done);
        trimSoon(size);
    }
    if (read.repeat) {
        // The same list again: nothing to read or apply, and nothing to store unless writing it failed.
        storeList(std::move(read.utf8), read.fingerprint);
        setHasFreshList(true);
        Q_EMIT refreshNeeded();
        co_return;
    }
    if (!read.message.ok) {
        qCWarning(lcLink) << "the channel sent a text that is not a command message; closing it";
        dropForBadText(link);
        co_return;
    }
    if (read.message.isDeviceList) {
        applyList(std::move(read.message.list), std::move(read.digest));
        m_appliedList = read.fingerprint;
        storeList(std::move(read.utf8), read.fingerprint);
        setHasFreshList(true);
        Q_EMIT deviceListArrived();
    }
    Q_EMIT refreshNeeded();
}

void Channel::applyList(DeviceList list, std::shared_ptr<ListDigest> digest)
{
    std::shared_ptr<const DeviceList> old = m_store.replace(std::move(list), std::move(digest));
    if (old->size() >= 64)
        freeOffThread(std::move(old));
}

void Channel::trimSoon(qsizetype bytes)
{
    m_bytesSinceTrim += bytes;
    if (m_bytesSinceTrim >= kTrimAfterBytes)
        m_trimTimer.start();
}

// Keeps the list under "devices" for when the channel is down. Written off the UI thread; while a write
// runs, only the newest list waits for the next one, and a list equal to the stored one is not written.
void Channel::storeList(QByteArray utf8, const TextFingerprint &fingerprint)
{
    if (fingerprint == m_storedList)
        return;
    m_storedList = fingerprint;
    m_pendingList = PendingList{std::move(utf8), fingerprint};
    if (!m_writingLists)
        writePendingLists();
}

QCoro::Task<> Channel::writePendingLists()
{
    QPointer<Channel> self(this);
    m_writingLists = true;
    while (m_pendingList) {
        PendingList list = std::move(*m_pendingList);
        m_pendingList.reset();
        const bool written = co_await m_ctx.prefSetUtf8(QStringLiteral("devices"), std::move(list.utf8));
        if (!self)
            co_return;
        // Not on disk: the same list may be written when it comes again.
        if (!written && m_storedList == list.fingerprint)
            m_storedList = {};
    }
    m_writingLists = false;
}

// Works through the socket's inbox, one text at a time, until it is empty or the channel is gone.
QCoro::Task<> Channel::drainTexts(std::shared_ptr<ChannelLink> link)
{
    link->draining = true;
    while (isLive(link) && !link->failed) {
        std::optional<QByteArray> text = link->socket->takeUtf8();
        if (!text)
            break;
        m_silentTicks = 0;
        co_await handleText(link, std::move(*text));
    }
    link->draining = false;
}

void Channel::onTextsWaiting(const std::shared_ptr<ChannelLink> &link)
{
    if (!isLive(link) || link->failed)
        return;
    setSocketConnected(true);
    m_silentTicks = 0;
    m_reconnection->textArrived();
    if (!link->draining)
        drainTexts(link);
}

// The close and error handler: runs once per channel, and only while the channel is the current one.
QCoro::Task<> Channel::onChannelFailed(std::shared_ptr<ChannelLink> link)
{
    if (!isLive(link) || link->failed)
        co_return;
    link->failed = true;

    setSocketConnected(false);
    cancelSubscription();
    if (link->socket)
        link->socket->abort();
    Q_EMIT channelFailed();

    co_await restoreOffline();
    if (!isLive(link))
        co_return; // the channel object went away meanwhile
    Q_EMIT refreshNeeded();
    co_await QCoro::sleepFor(m_ctx.timing.reconnectDelay);
    // A newer channel, a sign-out or the end of the client during the pause: nothing more to do.
    if (!isLive(link))
        co_return;
    co_await connectToServer();
}

// The cloud does not accept the token (it closed the channel with 1008, or answered its upgrade with 401 or
// 403): no reconnection, which would only be refused again; the session is reported rejected, for whoever
// ends it.
void Channel::onTokenRefused(const std::shared_ptr<ChannelLink> &link)
{
    if (!isLive(link) || link->failed)
        return;
    link->failed = true;
    setSocketConnected(false);
    cancelSubscription();
    qCInfo(lcLink) << "the cloud refused the session's token";
    m_ctx.session.reportRejected();
    Q_EMIT refreshNeeded();
}

// The channel counts as failed: the same steps as when it closes.
void Channel::failCurrentChannel()
{
    if (m_link)
        onChannelFailed(m_link);
}

// Makes the socket of a new channel and subscribes its handlers; does not wait for the opening.
void Channel::openChannel(const QUrl &url)
{
    ChannelSocket::Options options;
    options.ssl = sslConfigurationTrusting(m_ctx.settings.caCertificates);
    options.maxMessageSize = kMaxIncomingSize;
    options.onArrival = m_arrivalProbe;
    auto *socket = new ChannelSocket(&m_networkThread, options, this);

    auto link = std::make_shared<ChannelLink>();
    link->socket = socket;
    m_socket = socket;
    m_link = link;
    m_switchesRequested = false;

    // The handlers are in place before the opening starts, so no early signal is missed.
    m_subscription << connect(socket, &ChannelSocket::textsWaiting, this, [this, link] { onTextsWaiting(link); });
    // Every new channel asks for the list as soon as it is open, instead of waiting for the tick.
    m_subscription << connect(socket, &ChannelSocket::opened, this, [this, link] {
        if (isLive(link) && !m_switchesRequested && sendOnChannel(commandMessage("getswitches")))
            m_switchesRequested = true;
    });
    m_subscription << connect(socket, &ChannelSocket::closed, this, [this, link](int code, const QString &reason) {
        qCInfo(lcLink).noquote() << "channel closed" << code << reason;
        onChannelFailed(link);
    });
    m_subscription << connect(socket, &ChannelSocket::refused, this, [this, link](const QString &how) {
        qCInfo(lcLink).noquote() << "channel refused:" << how;
        onTokenRefused(link);
    });
    m_subscription << connect(socket, &ChannelSocket::failed, this,
                              [this, link](QAbstractSocket::SocketError, const QString &description) {
                                  qCInfo(lcLink).noquote() << "channel error" << description;
                                  onChannelFailed(link);
                              });

    socket->open(url);
}

QCoro::Task<> Channel::initializeService()
{
    m_serviceTimer.setSingleShot(false);
    m_serviceTimer.start(m_ctx.timing.tick);
    co_return;
}

QCoro::Task<> Channel::serviceTick()
{
    if (m_timerBusy)
        co_return;
    try {
        if (!m_socketConnected)
            co_await connectToServer();
        if (!m_switchesRequested && m_socketConnected) {
            m_switchesRequested = true;
            getSwitches();
        }
        if (m_pingCounter > 15) {
            m_pingCounter = 0;
            co_await getSwitches();
        } else {
            ++m_pingCounter;
        }
        m_timerBusy = true;
        // Silence: the last `silentTicksLimit` pings went out a tick or more ago and nothing came back.
        if (m_socketConnected && m_silentTicks >= m_ctx.timing.silentTicksLimit) {
            qCInfo(lcLink) << "no answer on the channel for" << m_silentTicks << "ticks; giving it up";
            failCurrentChannel();
        } else {
            sendPing();
            if (m_socketConnected)
                ++m_silentTicks;
        }
    } catch (...) {
        qCWarning(lcLink) << "service tick failed";
    }
    m_timerBusy = false;
}

QCoro::Task<> Channel::connectToServer()
{
    if (!m_ctx.session.isSignedIn())
        co_return;
    if (m_socketConnected)
        co_return;
    if (m_reconnection->networkAbsent()) {
        qCDebug(lcLink) << "no network: no connection attempt";
        co_return;
    }

    try {
        const QDateTime now = m_ctx.clock();
        const qint64 elapsedMs = m_connectTime.msecsTo(now);
        qCDebug(lcLink) << "connect attempt at" << now;
        qCDebug(lcLink) << "since the last attempt:" << elapsedMs << "ms";
        qCDebug(lcLink) << "since the last attempt:" << elapsedMs / 1000 << "s";
        if (elapsedMs < m_ctx.timing.reconnectThrottle.count())
            co_return;
        m_connectTime = now;
        m_reconnection->reset();

        retireCurrentChannel(false);
        m_silentTicks = 0;
        setHasFreshList(false);

        const QUrl url = channelUrl(m_ctx.serverHost, m_ctx.session.token());
        if (!url.isValid() || url.host().isEmpty()) {
            qCWarning(lcLink).noquote() << "cannot open a channel to" << m_ctx.serverHost;
            setSocketConnected(false);
            co_return;
        }
        qCInfo(lcLink).noquote() << "opening channel to" << m_ctx.serverHost;
        openChannel(url);
    } catch (...) {
        qCWarning(lcLink) << "opening the channel failed";
        setSocketConnected(false);
        cancelSubscription();
        if (ChannelSocket *socket = m_socket.data())
            socket->abort();
    }
}

qint64 Channel::throttleLeftMs() const
{
    const qint64 elapsedMs = m_connectTime.msecsTo(m_ctx.clock());
    return std::max<qint64>(0, m_ctx.timing.reconnectThrottle.count() - elapsedMs);
}

bool Channel::hasLiveChannel() const
{
    return isLive(m_link) && !m_link->failed;
}

void Channel::sendPing()
{
    sendOnChannel(QStringLiteral("0"));
}

void Channel::receivePong()
{
    if (m_listRequestOnPong)
        getSwitches();
}

QCoro::Task<bool> Channel::getSwitches()
{
    co_return sendOnChannel(commandMessage("getswitches"));
}

void Channel::sendData(const QString &text)
{
    sendOnChannel(text);
}

QCoro::Task<> Channel::readServerDeviceInfo()
{
    sendData(commandMessage("readserverdeviceinfo"));
    co_return;
}

QCoro::Task<> Channel::restoreOffline()
{
    // Read and parsed off the UI thread, whatever its size: the file after every write started before.
    QPointer<Channel> self(this);
    // A list that arrives (or a sign-out that empties the list) while the stored one is read wins.
    const quint64 generation = m_store.generation();
    std::optional<QByteArray> stored = co_await m_ctx.prefReadUtf8(QStringLiteral("devices"));
    if (!self || !stored || stored->isEmpty())
        co_return;
    const qsizetype size = stored->size();
    QFuture<std::shared_ptr<ReadText>> reading = startReadUtf8(std::move(*stored), m_digester);
    std::shared_ptr<ReadText> read = co_await reading;
    if (!self)
        co_return;
    trimSoon(size);
    if (m_store.generation() != generation)
        co_return;
    // Only "ongetswitches" messages are ever stored under "devices".
    if (!read->message.ok || !read->message.isDeviceList) {
        qCWarning(lcLink) << "the stored device list is not readable; keeping the current one";
        co_return;
    }
    applyList(std::move(read->message.list), std::move(read->digest));
    // The cloud's first list is most often the one stored: it is then not read again, only marked fresh.
    m_appliedList = read->fingerprint;
    // What is on disk now, unless a newer list is still on its way there: a list equal to it is not
    // written again.
    if (!m_writingLists && !m_pendingList)
        m_storedList = read->fingerprint;
}

void Channel::endSessionChannel()
{
    closeChannel();
    // Nothing of the session before is shown under the next one.
    applyList({}, {});
}

void Channel::closeChannel()
{
    retireCurrentChannel(true);
    m_reconnection->reset();
    setSocketConnected(false);
    // The throttle counted this session's attempts: the next session's first attempt passes at once.
    m_connectTime = m_ctx.clock().addMSecs(-3'600'000);
    // Sign-out: no list of this account may be written after the store has been cleared.
    m_pendingList.reset();
    m_storedList = {};
    m_appliedList = {};
}

QCoro::Task<> Channel::reconnectWithNewToken()
{
    closeChannel();
    m_connectTime = m_ctx.clock().addMSecs(-m_ctx.timing.reconnectThrottle.count());
    co_await connectToServer();
}
