/*
 * Runs two HTTP fronts over one shared SimState: a TLS cloud with JSON routes and WebSocket
 * channels, and a board that answers on its own port. start() must succeed before the rest has an
 * effect; it builds the state and registers the routes. A cloud request is matched to a route, and
 * its answer may name an account whose channels then get a fresh list through pushList. Channels
 * are tied to an account by the token in their URL, and m_channels is the map that pushes, floods
 * and restarts work from. Floods and the cloud's comeback after a restart run from timers in the
 * event loop.
 */
#include "SimServer.h"

#include "HttpFront.h"
#include "SimBoard.h"
#include "SimFaults.h"
#include "SimRoutes.h"
#include "SimState.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QUrlQuery>
#include <QWebSocket>

#include <boost/json.hpp>
#include <sodium.h>

namespace json = boost::json;

namespace lumivoke::sim {

namespace {

using Status = QHttpServerResponder::StatusCode;

const char *methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

void writeJson(HttpReply &reply, const json::object &body, Status status, const QByteArray &contentType)
{
    const std::string text = json::serialize(body);
    reply.write(status, contentType, QByteArray(text.data(), qsizetype(text.size())));
}

// Decodes percent escapes fully, so a token written as "%61b" compares equal to "ab". A missing
// key gives an empty text, which then goes through the token lookup like another value.
QString queryValue(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// QSslKey has to be told the algorithm beforehand and is null when the PEM does not fit it, so the
// kinds are tried in turn and the first that loads is taken.
std::optional<QSslKey> readKey(const QByteArray &pem)
{
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}

} // namespace

SimServer::SimServer(QObject *parent) : QObject(parent) {}

// The map is emptied and the signals cut before the deletes, because closing a socket can emit
// disconnected, and that handler edits m_channels and schedules another delete. Leaving the
// channels to QObject's child cleanup would run it after the members are gone.
SimServer::~SimServer()
{
    const auto channels = m_channels.keys();
    m_channels.clear();
    for (QWebSocket *channel : channels) {
        channel->disconnect(this);
        delete channel;
    }
}

// Whatever can fail is done with locals, and the members are set once both ports are listening. A
// failed start therefore closes what it opened, leaves m_state null and can be tried again; after
// a success a second call is refused. The error pointer may be null.
bool SimServer::start(const SimOptions &options, QString *error)
{
    auto failWith = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (m_state)
        return failWith(QStringLiteral("already started"));

    QFile seedFile(options.seedFile);
    if (!seedFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read the seed file %1: %2").arg(options.seedFile, seedFile.errorString()));
    QByteArray seed = seedFile.readAll();
    QString seedError;
    std::optional<SimState> state = SimState::fromSeed(seed, &seedError);
    // Wiped before the result is looked at, so the seed text is cleared from this buffer after a
    // failed parse too.
    sodium_memzero(seed.data(), size_t(seed.size()));
    if (!state)
        return failWith(seedError);

    // Made now rather than at the first unknown user name, which would otherwise answer late.
    if (SimSecrets::dummyHash().isEmpty())
        return failWith(QStringLiteral("a password hash could not be made"));

    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(options.certFile, QSsl::Pem);
    if (certificates.isEmpty())
        return failWith(QStringLiteral("no PEM certificate in %1").arg(options.certFile));
    QFile keyFile(options.keyFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read the key file %1: %2").arg(options.keyFile, keyFile.errorString()));
    const std::optional<QSslKey> key = readKey(keyFile.readAll());
    if (!key)
        return failWith(QStringLiteral("no PEM private key in %1").arg(options.keyFile));

    auto cloud = std::make_unique<HttpFront>(
        [this](const QHttpServerRequest &request, HttpReply &reply) { handleCloud(request, reply); });
    cloud->sslSetup(certificates.first(), *key);
    connect(cloud.get(), &QAbstractHttpServer::newWebSocketConnection, this, &SimServer::acceptChannels);
    const quint16 cloudPort = cloud->listen(options.address, options.cloudPort);
    if (cloudPort == 0)
        return failWith(QStringLiteral("cannot listen on %1 port %2 (in use?)")
                            .arg(options.address.toString()).arg(options.cloudPort));

    // The handler reads m_board, which does not exist yet. Requests are served from the event
    // loop, which runs again after start() has returned, and by then the board is set.
    auto device = std::make_unique<HttpFront>(
        [this](const QHttpServerRequest &request, HttpReply &reply) { m_board->handle(request, reply); });
    const quint16 devicePort = device->listen(options.address, options.devicePort);
    if (devicePort == 0)
        return failWith(QStringLiteral("cannot listen on %1 port %2 (in use?)")
                            .arg(options.address.toString()).arg(options.devicePort));

    m_options = options;
    // The state moves to its final place before the board and the routes are made: route handlers
    // keep a reference to it, which a later move would leave pointing at the wrong object.
    m_state = std::make_unique<SimState>(std::move(*state));
    m_cloud = std::move(cloud);
    m_device = std::move(device);
    m_board = std::make_unique<SimBoard>(*m_state, [this](int account) { pushList(account); });
    m_board->setRestartDowntime(options.restartDowntime);
    // The ports that listen() returned are kept, not the options, since setRefusing and
    // setBoardReachable have to listen again on the same ones.
    m_cloudPort = cloudPort;
    m_devicePort = devicePort;
    m_address = options.address;
    addAccountRoutes(*this);
    addDeviceRoutes(*this);
    addSchedulerRoutes(*this);
    m_floodTimer.setTimerType(Qt::PreciseTimer);
    // The interval sets how finely a flood is spread, not its rate: floodTick works out from the
    // clock how many lists are due, about 5 a tick at 1000 lists a second.
    m_floodTimer.setInterval(5);
    connect(&m_floodTimer, &QTimer::timeout, this, &SimServer::floodTick);
    m_backTimer.setSingleShot(true);
    // cloudBack is emitted when the port is really open again; if listening fails, the cloud stays
    // down and no further attempt is scheduled here.
    connect(&m_backTimer, &QTimer::timeout, this, [this] {
        if (setRefusing(false))
            Q_EMIT cloudBack();
    });
    return true;
}

// True means the board exists, even if it already was in that state; a list is pushed on a real
// change alone.
bool SimServer::setDeviceOnline(qint64 boardId, bool online)
{
    if (!m_state)
        return false;
    int account = -1;
    Board *board = m_state->boardById(boardId, &account);
    if (!board)
        return false;
    if (board->online != online) {
        board->online = online;
        pushList(account);
    }
    return true;
}

// The lookup works on the id stored in the port, so the new id is put there first and the old one
// restored when it matches no board.
bool SimServer::setNearbyBoard(qint64 boardId)
{
    if (!m_state)
        return false;
    const qint64 previous = m_state->port.nearbyId;
    m_state->port.nearbyId = boardId;
    if (!m_state->nearbyBoard()) {
        m_state->port.nearbyId = previous;
        return false;
    }
    // The remembered token digest is dropped on success, also when the same board is chosen again.
    m_state->port.tokenDigest.clear();
    return true;
}

bool SimServer::setBoardReachable(bool reachable)
{
    return m_device && setListening(*m_device, reachable, m_address, m_devicePort);
}

void SimServer::setBoardReplyFault(const ReplyFault &fault)
{
    if (m_device)
        m_device->setReplyFault(fault);
}

std::optional<int> SimServer::relayValue(qint64 relayId) const
{
    if (!m_state)
        return std::nullopt;
    const Relay *relay = m_state->relayById(relayId);
    if (!relay)
        return std::nullopt;
    return relay->value;
}

bool SimServer::setRefusing(bool refuse)
{
    if (!m_cloud)
        return false;
    // An explicit call overrides a comeback that restartCloud has scheduled. restartCloud relies
    // on this order too: it starts the timer after calling here.
    m_backTimer.stop();
    if (!setListening(*m_cloud, !refuse, m_address, m_cloudPort)) {
        qCWarning(lcSim) << "cannot listen on the cloud's port" << m_cloudPort << "again";
        return false;
    }
    if (m_refusing != refuse)
        qCInfo(lcSim) << (refuse ? "cloud refuses connections" : "cloud accepts connections");
    m_refusing = refuse;
    return true;
}

void SimServer::setReplyFault(const ReplyFault &fault)
{
    if (m_cloud)
        m_cloud->setReplyFault(fault);
}

// Asks for the text once per channel, so it may differ by account. The keys are copied first, so
// the loop does not depend on the map staying unchanged while sending. The count is of channels
// written to, not of messages that arrived.
int SimServer::sendToChannels(const std::function<QString(int account)> &text)
{
    const auto channels = m_channels.keys();
    for (QWebSocket *channel : channels)
        channel->sendTextMessage(text(m_channels.value(channel)));
    return int(channels.size());
}

int SimServer::sendGarbage()
{
    const int sent = sendToChannels([](int) { return garbageText(); });
    if (sent > 0)
        qCInfo(lcSim) << "channel garbage sent on" << sent;
    return sent;
}

int SimServer::sendOversize(qsizetype bytes)
{
    const int sent = sendToChannels(
        [this, bytes](int account) { return oversizeText(m_state->listMessage(account), bytes); });
    if (sent > 0)
        qCInfo(lcSim) << "channel text of" << bytes << "bytes sent on" << sent;
    return sent;
}

void SimServer::startFlood(const Flood &flood)
{
    // A running flood is closed first, so that its report goes out before the counters are reset.
    if (flooding())
        endFlood();
    m_flood = flood;
    m_floodReport = {};
    // Whole lists, rounded down: 1000 a second for 10000 ms plans 10000, and 3 a second for 500 ms
    // plans 1.
    m_floodReport.planned = qint64(flood.rate) * flood.duration.count() / 1000;
    m_floodLists.clear();
    m_sameLists.clear();
    m_floodDue = 0;
    // A flood of one repeated list takes its serial here, once; other floods take the next serial
    // list by list in sendFloodList. The counter is not reset between floods.
    if (flood.same)
        ++m_floodSerial;
    qCInfo(lcSim).nospace() << "flood of " << flood.rate << " lists a second for " << flood.duration.count()
                            << " ms" << (flood.same ? ", the same list" : "")
                            << (flood.hugeDescription > 0 ? ", a huge description" : "");
    m_floodClock.start();
    m_floodTimer.start();
}

void SimServer::floodTick()
{
    const qint64 elapsed = m_floodClock.elapsed();
    // The number of lists whose time has come, capped at the plan. At 1000 a second and 12 ms
    // elapsed it is 12; if 5 turns were taken before, this tick has 7 to make. Delayed ticks are
    // thus caught up.
    const qint64 due = std::min(m_floodReport.planned, elapsed * m_flood.rate / 1000);
    // A tick gives up its turn after a while so that the sockets are written and pings answered
    // meanwhile. Lists not made by the end of the flood's time are not made at all.
    QElapsedTimer busy;
    busy.start();
    while (m_floodDue < due && busy.elapsed() < 50) {
        // Counts turns, not lists sent: a turn in which no channel could take the list is used up
        // and is not tried again.
        ++m_floodDue;
        sendFloodList();
    }
    // Tested after the loop, so the last tick still gets its 50 ms for overdue lists before the
    // rest are counted as late.
    if (elapsed >= m_flood.duration.count())
        endFlood();
}

// What a channel has not sent yet: the WebSocket's own buffer, and over TLS what is encrypted and waits for
// the network (the WebSocket's count leaves that out, and a flood of large lists piles up there).
qint64 SimServer::unsentBytes(QWebSocket *channel) const
{
    qint64 unsent = channel->bytesToWrite();
    // A channel with no remembered transport, or one that is not TLS, gives null here and counts
    // with the WebSocket's buffer alone.
    if (const auto *tls = qobject_cast<const QSslSocket *>(m_transports.value(channel).data()))
        unsent += tls->encryptedBytesToWrite();
    return unsent;
}

void SimServer::sendFloodList()
{
    // The new serial is stored at the end, and just when some channel took the list. If the last
    // was 41 and every channel is backed up, the next turn tries 42 again, so the serials sent
    // have no gap.
    const quint64 serial = m_flood.same ? m_floodSerial : m_floodSerial + 1;
    QHash<int, QString> texts; // this list, per account
    bool made = false;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        QWebSocket *channel = it.key();
        if (unsentBytes(channel) >= kFloodBacklog) {
            ++m_floodReport.skipped;
            continue;
        }
        const int account = it.value();
        auto text = texts.find(account);
        if (text == texts.end()) {
            // The finished text is reused for the whole flood when the list stays the same;
            // otherwise it is shared just by the channels of one account within this list.
            if (m_flood.same && m_sameLists.contains(account)) {
                text = texts.insert(account, m_sameLists.value(account));
            } else {
                std::shared_ptr<FloodLists> &lists = m_floodLists[account];
                Account &a = m_state->accounts[size_t(account)];
                // The description must change before FloodLists is built, because its texts derive
                // from the list message taken at that moment. That happens once per account and
                // flood, so later changes to the account, such as a board going offline, do not
                // show in the flood's texts.
                if (!lists && m_flood.hugeDescription > 0 && !a.boards.empty())
                    a.boards.front().description = hugeDescription(m_flood.hugeDescription);
                if (!lists)
                    lists = std::make_shared<FloodLists>(m_state->listMessage(account));
                text = texts.insert(account, lists->text(serial));
                if (m_flood.same)
                    m_sameLists.insert(account, *text);
            }
        }
        channel->sendTextMessage(*text);
        ++m_floodReport.sent;
        made = true;
    }
    if (!made)
        return;
    // The relays are switched as the list says, so a list asked for now is this one.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        spellSerial(m_state->accounts[size_t(it.key())], serial);
    ++m_floodReport.made;
    m_floodSerial = serial;
    m_floodReport.lastSerial = serial;
}

void SimServer::endFlood()
{
    m_floodTimer.stop();
    // A flood cut short by the next one: only the lists whose time had come count as late.
    const qint64 due = std::min(m_floodReport.planned, m_floodClock.elapsed() * m_flood.rate / 1000);
    // Cut short after 4000 ms at 1000 a second with 3900 turns taken, a flood reports 100 late.
    // Turns skipped by all channels are not late, so a flood with no open channel can end with
    // nothing made and nothing late.
    m_floodReport.late = std::max<qint64>(0, due - m_floodDue);
    m_floodReport.endedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
    m_floodLists.clear();
    m_sameLists.clear();
    qCInfo(lcSim) << "flood ended:" << m_floodReport.made << "lists made," << m_floodReport.sent
                  << "texts sent," << m_floodReport.skipped << "skipped," << m_floodReport.late << "late";
    Q_EMIT floodEnded(m_floodReport);
}

void SimServer::restartCloud(std::chrono::milliseconds down)
{
    if (!m_cloud)
        return;
    qCInfo(lcSim) << "cloud restarts";
    // The port closes before the clients are thrown off, so that one that reconnects at once meets
    // a refusal instead of slipping in before the downtime.
    if (down.count() > 0)
        setRefusing(true);
    const auto channels = m_channels.keys();
    // Emptied, and the signals cut below, before abort(), which emits disconnected: the handler
    // would otherwise run for channels already being taken down here.
    m_channels.clear();
    for (QWebSocket *channel : channels) {
        channel->disconnect(this);
        channel->abort();
        channel->deleteLater();
    }
    dropConnections(*m_cloud);
    if (down.count() > 0) {
        m_backTimer.start(down);
    } else if (setRefusing(false)) {
        Q_EMIT cloudBack();
    }
}

// The path is given without its leading slash, as handleCloud looks it up. Adding the same path
// again replaces the earlier route.
void SimServer::addCloudRoute(const QString &path, CloudRoute route)
{
    m_routes.insert(path, std::move(route));
}

// The path is also entered as a list route, which allows an array body in addition to an object.
// The handler must therefore check request.list itself, as "setscheduler" does.
void SimServer::addCloudListRoute(const QString &path, CloudRoute route)
{
    m_listRoutes.insert(path);
    addCloudRoute(path, std::move(route));
}

void SimServer::handleCloud(const QHttpServerRequest &request, HttpReply &reply)
{
    static const QByteArray contentType = QByteArrayLiteral("application/json; charset=utf-8");
    const QString path = request.url().path();

    // The single way out for each reply. The answer is written before the list is pushed, and the
    // push reaches the account's open channels, not just the caller.
    auto finish = [&](const CloudAnswer &answer) {
        writeJson(reply, answer.body, answer.status, contentType);
        qCInfo(lcSim).noquote() << "cloud" << methodName(request.method()) << path << int(answer.status);
        if (answer.pushListTo >= 0)
            pushList(answer.pushListTo);
    };

    const auto route = m_routes.constFind(path.mid(1));
    // A known path with another method gets the same 404 as an unknown one. The slash is checked
    // because mid(1) drops the first character whatever it is.
    if (request.method() != QHttpServerRequest::Method::Post || !path.startsWith(QLatin1Char('/'))
        || route == m_routes.constEnd()) {
        CloudAnswer missing = CloudAnswer::failure(says::notFound);
        missing.status = Status::NotFound;
        return finish(missing);
    }

    const QByteArray raw = request.body();
    json::error_code ec;
    const json::value parsed = json::parse(json::string_view(raw.constData(), size_t(raw.size())), ec);
    // After a parse error the value is null, so this is false and the check of ec below decides.
    // An array sent to a route not marked for lists ends as a 400.
    const bool listBody = parsed.is_array() && m_listRoutes.contains(path.mid(1));
    if (ec || !(parsed.is_object() || listBody)) {
        CloudAnswer bad = CloudAnswer::failure(says::badRequest);
        bad.status = Status::BadRequest;
        return finish(bad);
    }
    static const json::object noObject;
    finish((*route)(CloudRequest{request, parsed.is_object() ? parsed.get_object() : noObject, parsed.if_array()}));
}

void SimServer::acceptChannels()
{
    // Takes what is waiting in one go, since several connections may be pending by the time the
    // signal is handled. release() hands over the ownership, which then passes to this object as
    // parent.
    while (m_cloud && m_cloud->hasPendingWebSocketConnections()) {
        QWebSocket *channel = m_cloud->nextPendingWebSocketConnection().release();
        if (!channel)
            break;
        channel->setParent(this);
        // Qt's WebSocket receiver refuses a text message whose frames split a UTF-8 sequence, and Qt's
        // sender splits at byte boundaries. A whole list in one frame keeps large Persian lists intact.
        channel->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
        const QUrl url = channel->requestUrl();
        // Another path than "/ws" leaves -1 and is refused just like an unknown token.
        int account = -1;
        if (url.path() == QLatin1String("/ws"))
            account = m_state->accountByToken(queryValue(QUrlQuery(url), QStringLiteral("token")));

        // Connected before the refusal below, so that a refused channel is deleted on closing too;
        // it is in neither map, and removing it there does nothing.
        connect(channel, &QWebSocket::disconnected, this, [this, channel] {
            m_channels.remove(channel);
            m_transports.remove(channel);
            channel->deleteLater();
        });
        if (account < 0) {
            qCInfo(lcSim) << "channel /ws refused";
            // The WebSocket is already open at this point, so the refusal is a close code and not
            // an HTTP status.
            channel->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown token"));
            continue;
        }
        m_channels.insert(channel, account);
        // Kept so that unsentBytes can see what TLS still holds back.
        m_transports.insert(channel, m_cloud->takeTransport(*channel));
        connect(channel, &QWebSocket::textMessageReceived, this,
                [this, channel](const QString &text) { handleChannelText(channel, text); });
        qCInfo(lcSim) << "channel /ws open";
    }
}

// Acts for the account the channel was opened with; nothing in the message can choose another.
// Messages that are not understood are logged and get no reply.
void SimServer::handleChannelText(QWebSocket *channel, const QString &text)
{
    const auto found = m_channels.constFind(channel);
    if (found == m_channels.constEnd())
        return;
    const int account = found.value();

    // Tested before parsing, because "0" is valid JSON too and would end as an ignored message.
    if (text == QLatin1String("0")) {
        channel->sendTextMessage(QStringLiteral("1"));
        qCInfo(lcSim) << "channel ping";
        return;
    }

    const QByteArray utf8 = text.toUtf8();
    json::error_code ec;
    const json::value parsed = json::parse(json::string_view(utf8.constData(), size_t(utf8.size())), ec);
    const json::object *message = (!ec && parsed.is_object()) ? &parsed.get_object() : nullptr;
    const QString command = message ? textMember(*message, "command") : QString();

    if (command == QLatin1String("getswitches") || command == QLatin1String("readserverdeviceinfo")) {
        const std::string list = m_state->listMessage(account);
        channel->sendTextMessage(QString::fromUtf8(list.data(), qsizetype(list.size())));
        qCInfo(lcSim).noquote() << "channel" << command;
        return;
    }
    if (command == QLatin1String("updatevalue")) {
        const json::value *data = message->if_contains("data");
        const json::object *change = (data && data->is_object()) ? &data->get_object() : nullptr;
        const std::optional<qint64> id = change ? wholeNumber(change->if_contains("Id")) : std::nullopt;
        const json::value *value = change ? change->if_contains("Value") : nullptr;
        Board *board = nullptr;
        // Value has to be a JSON boolean, so a 1 is ignored. The next check reads board as soon as
        // a relay is found, which relies on findRelay setting both together.
        Relay *relay = (id && value && value->is_bool())
                           ? m_state->findRelay(account, *id, textMember(*change, "Key"), &board)
                           : nullptr;
        if (!relay || !board->online) {
            qCInfo(lcSim) << "channel updatevalue ignored";
            return;
        }
        relay->value = value->get_bool() ? 1 : 0;
        qCInfo(lcSim) << "channel updatevalue";
        // The sender gets no separate confirmation: it learns of the change from this list, like
        // the account's other channels, and also when the value was the same as before.
        pushList(account);
        return;
    }
    qCInfo(lcSim) << "channel ignored a message";
}

void SimServer::pushList(int account)
{
    QString list;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        if (it.value() != account)
            continue;
        // The list is built at the first matching channel and reused for the others, so an account
        // with no open channel costs no serialising.
        if (list.isEmpty()) {
            const std::string text = m_state->listMessage(account);
            list = QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        it.key()->sendTextMessage(list);
    }
}

} // namespace lumivoke::sim
