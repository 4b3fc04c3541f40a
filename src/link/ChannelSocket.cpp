#include "link/ChannelSocket.h"

#include "link/WebSocketClient.h"

#include <deque>
#include <QMutex>
#include <QThread>

// What the network thread has received and the owner's thread has not yet taken.
struct ChannelInbox
{
    QMutex mutex;
    std::deque<QByteArray> texts; // oldest first, as the UTF-8 they came in
    bool announced = false;       // `textsWaiting` has gone out since the inbox was last found empty
};

// The network thread's side: owns the WebSocket, made on that thread when the channel opens.
class ChannelSocketWorker : public QObject
{
    Q_OBJECT
public:
    ChannelSocketWorker(ChannelSocket::Options options, std::shared_ptr<ChannelInbox> inbox)
        : m_options(std::move(options)), m_inbox(std::move(inbox))
    {}

    WebSocketClient *socket() const { return m_socket; }

    void open(const QUrl &url)
    {
        m_socket = new WebSocketClient(m_options.ssl, m_options.maxMessageSize, this);
        connect(m_socket, &WebSocketClient::connected, this, &ChannelSocketWorker::opened);
        connect(m_socket, &WebSocketClient::textReceived, this, &ChannelSocketWorker::receive);
        connect(m_socket, &WebSocketClient::disconnected, this, &ChannelSocketWorker::settleSoon);
        connect(m_socket, &WebSocketClient::errorOccurred, this, &ChannelSocketWorker::onError);
        m_socket->open(url);
    }

Q_SIGNALS:
    void opened();
    void textsWaiting();
    void closed(int closeCode, const QString &closeReason);
    void failed(int error, const QString &description);
    void refused(const QString &how);

private:
    // The first error is kept: how the channel ended is told once the socket has settled. The error can
    // come before what was read with it has been handled (the TLS connection closed right behind a close
    // frame), so the socket is given the events already queued, and is cut if it has not gone by then.
    void onError(QAbstractSocket::SocketError error)
    {
        if (!m_error) {
            m_error = int(error);
            m_errorText = m_socket->errorString();
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_socket->state() != QAbstractSocket::UnconnectedState)
                    m_socket->abort();
                settleSoon();
            },
            Qt::QueuedConnection);
    }

    void settleSoon()
    {
        if (m_settling)
            return;
        m_settling = true;
        QMetaObject::invokeMethod(this, &ChannelSocketWorker::settle, Qt::QueuedConnection);
    }

    // Tells once how the channel ended: refused when the cloud closed it with 1008 (its answer to a token it
    // does not take), whether or not the connection's end was reported before the close frame, or answered
    // the upgrade with 401 or 403; else failed after an error, and closed after a closing handshake.
    void settle()
    {
        const auto code = m_socket->closeCode();
        const int status = m_socket->upgradeStatus();
        if (code == QWebSocketProtocol::CloseCodePolicyViolated)
            Q_EMIT refused(QStringLiteral("closed with ") + QString::number(int(code)));
        else if (status == 401 || status == 403)
            Q_EMIT refused(QStringLiteral("upgrade answered ") + QString::number(status));
        else if (m_error)
            Q_EMIT failed(*m_error, QString::number(*m_error) + QLatin1Char(' ') + m_errorText);
        else
            Q_EMIT closed(int(code), m_socket->closeReason());
    }

    void receive(const QByteArray &text)
    {
        if (m_options.onArrival)
            m_options.onArrival(QString::fromUtf8(text));
        QMutexLocker lock(&m_inbox->mutex);
        std::deque<QByteArray> &texts = m_inbox->texts;
        // A list is replaced whole by the next one: an older list still waiting will never be read (nor
        // converted).
        if (ChannelSocket::looksLikeDeviceList(text))
            std::erase_if(
                texts, [](const QByteArray &waiting) { return ChannelSocket::looksLikeDeviceList(waiting); });
        texts.push_back(text);
        const bool announce = !m_inbox->announced;
        m_inbox->announced = true;
        lock.unlock();
        if (announce)
            Q_EMIT textsWaiting();
    }

    const ChannelSocket::Options m_options;
    const std::shared_ptr<ChannelInbox> m_inbox;
    WebSocketClient *m_socket = nullptr;
    std::optional<int> m_error;
    QString m_errorText;
    bool m_settling = false;
};

namespace {

// Runs `step` with the socket on the network thread, after every step asked for before it. Nothing runs
// when the socket has not been made.
template <typename Step> void withSocket(ChannelSocketWorker *worker, Step step)
{
    QMetaObject::invokeMethod(
        worker,
        [worker, step = std::move(step)] {
            if (WebSocketClient *socket = worker->socket())
                step(socket);
        },
        Qt::QueuedConnection);
}

} // namespace

ChannelSocket::ChannelSocket(QThread *networkThread, const Options &options, QObject *parent)
    : QObject(parent), m_inbox(std::make_shared<ChannelInbox>())
{
    m_worker = new ChannelSocketWorker(options, m_inbox);
    m_worker->moveToThread(networkThread);
    connect(
        m_worker, &ChannelSocketWorker::opened, this,
        [this] {
            m_open = true;
            Q_EMIT opened();
        },
        Qt::QueuedConnection);
    connect(m_worker, &ChannelSocketWorker::textsWaiting, this, &ChannelSocket::textsWaiting,
            Qt::QueuedConnection);
    connect(
        m_worker, &ChannelSocketWorker::closed, this,
        [this](int code, const QString &reason) {
            m_open = false;
            Q_EMIT closed(code, reason);
        },
        Qt::QueuedConnection);
    connect(
        m_worker, &ChannelSocketWorker::failed, this,
        [this](int error, const QString &description) {
            m_open = false;
            Q_EMIT failed(QAbstractSocket::SocketError(error), description);
        },
        Qt::QueuedConnection);
    connect(
        m_worker, &ChannelSocketWorker::refused, this,
        [this](const QString &how) {
            m_open = false;
            Q_EMIT refused(how);
        },
        Qt::QueuedConnection);
}

ChannelSocket::~ChannelSocket()
{
    // Queued after every step asked for, so a close frame asked for just before still goes out.
    m_worker->deleteLater();
}

void ChannelSocket::open(const QUrl &url)
{
    m_url = url;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, url] { worker->open(url); }, Qt::QueuedConnection);
}

bool ChannelSocket::send(const QString &text)
{
    if (!m_open)
        return false;
    ++m_textsSent;
    withSocket(m_worker, [text](WebSocketClient *socket) { socket->sendText(text); });
    return true;
}

void ChannelSocket::close(QWebSocketProtocol::CloseCode code)
{
    m_open = false;
    withSocket(m_worker, [code](WebSocketClient *socket) { socket->close(code); });
}

void ChannelSocket::abort()
{
    m_open = false;
    withSocket(m_worker, [](WebSocketClient *socket) { socket->abort(); });
}

std::optional<QByteArray> ChannelSocket::takeUtf8()
{
    QMutexLocker lock(&m_inbox->mutex);
    if (m_inbox->texts.empty()) {
        m_inbox->announced = false;
        return std::nullopt;
    }
    QByteArray text = std::move(m_inbox->texts.front());
    m_inbox->texts.pop_front();
    return text;
}

bool ChannelSocket::looksLikeDeviceList(const QByteArray &utf8)
{
    return utf8.startsWith(R"({"command":"ongetswitches")");
}

#include "ChannelSocket.moc"
