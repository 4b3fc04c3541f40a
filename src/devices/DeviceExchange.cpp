#include "devices/DeviceExchange.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/AppDictionary.h"
#include "core/DisplayText.h"
#include "core/HttpService.h"
#include "core/Json.h"
#include "core/LoadingOverlay.h"

#include <QCoroSignal>
#include <QPointer>

#include <utility>

namespace {

// Every board's own access point is named so.
const QLatin1String kBoardPrefix("lumivoke_");

// The parameters as a query string, in their order.
QString queryOf(const QList<std::pair<QString, QString>> &params)
{
    // The JSON object keeps insertion order and holds each key once: a=1, b=2, a=3 comes out as
    // a=3, b=2.
    boost::json::object object;
    for (const auto &[key, value] : params)
        object[key.toStdString()] = value.toStdString();
    return HttpService::jsonToQueryString(object);
}

// The reply's status and "success"; the JSON object for the caller to read further.
BoardReply readBoardReply(const HttpResponse &response, boost::json::object *object = nullptr)
{
    BoardReply reply;
    reply.status = response.status;
    if (response.failed()) {
        reply.failure = response.errorString;
        return reply;
    }
    if (response.status != 200) {
        reply.outcome = BoardReply::Outcome::BadStatus;
        return reply;
    }
    // The outcome is not set when the body is no JSON object, nor when the request failed above;
    // it keeps the value BoardReply starts with, and `failure` says why.
    std::optional<boost::json::value> parsed =
        parseJson(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!parsed || !parsed->is_object()) {
        reply.failure = QStringLiteral("The device's answer is not a JSON object.");
        return reply;
    }
    // Only the JSON value true counts as success. A missing member, 1 or the text "true" is a
    // refusal.
    const boost::json::value *success = parsed->get_object().if_contains("success");
    reply.outcome = success && success->is_bool() && success->get_bool() ? BoardReply::Outcome::Succeeded
                                                                          : BoardReply::Outcome::Refused;
    // Moved out last, because `success` points into this object. The caller gets it after a
    // refusal too, so it must look at the outcome first.
    if (object)
        *object = std::move(parsed->get_object());
    return reply;
}

} // namespace

DeviceExchange::DeviceExchange(AppContext &context, Navigation &page, QObject *parent)
    : ScreenState(parent), m_ctx(context), m_page(page)
{}

bool DeviceExchange::autoJoin() const
{
    return m_ctx.settings.wifiAutoJoin && m_ctx.wifi;
}

QString DeviceExchange::reason(WifiFailure failure) const
{
    switch (failure) {
    case WifiFailure::None:
        break;
    case WifiFailure::NotAvailable:
        return qtTrId("wifiNotAvailable");
    case WifiFailure::NoPermission:
        return qtTrId("wifiNoPermission");
    case WifiFailure::NoAdapter:
        return qtTrId("wifiNoAdapter");
    case WifiFailure::NotInRange:
        return qtTrId("wifiNotInRange");
    case WifiFailure::JoinFailed:
        return qtTrId("wifiJoinFailed");
    case WifiFailure::TimedOut:
        return qtTrId("wifiJoinTimedOut");
    }
    return {};
}

void DeviceExchange::scanAccessPoints()
{
    startAction(this, listAccessPoints(), &DeviceExchange::scanFinished);
}

QCoro::Task<> DeviceExchange::listAccessPoints()
{
    WifiPort *wifi = m_ctx.wifi;
    if (!autoJoin() || scanning())
        co_return;
    QPointer<DeviceExchange> self(this);
    const Session::Guard session = m_ctx.session.guard();
    setScanning(true);
    setAccessPointsMessage(qtTrId("boardWifiSearching"));
    LoadingOverlay::Busy busy = m_ctx.loadingOverlay().busy();
    const WifiScan scan = co_await wifi->scan();
    busy.release();
    if (!self)
        co_return;
    setScanning(false);
    if (!session)
        co_return;
    QStringList boards;
    for (const WifiNetwork &network : scan.networks) {
        if (network.ssid.startsWith(kBoardPrefix))
            boards << network.ssid;
    }
    setAccessPoints(boards);
    m_scanFailure = scan.failure;
    if (scan.failure != WifiFailure::None)
        setAccessPointsMessage(
            qtTrId("boardWifiListFailed").replace(QLatin1String("{reason}"), reason(scan.failure)));
    else
        setAccessPointsMessage(boards.isEmpty() ? qtTrId("boardWifiNoneInRange") : QString());
    if (!boards.contains(chosenAccessPoint()))
        setChosenAccessPoint({});
    if (!chosenAccessPoint().isEmpty() || boards.isEmpty())
        co_return;
    // A board's access point the computer is on already is the one meant.
    const WifiCurrent now = co_await wifi->current();
    if (self && session && chosenAccessPoint().isEmpty() && accessPoints().contains(now.ssid))
        setChosenAccessPoint(now.ssid);
}

QCoro::Task<QString> DeviceExchange::connectToWifi()
{
    QPointer<DeviceExchange> self(this);
    AppContext &ctx = m_ctx; // the dialog may outlive this object
    WifiPort *wifi = ctx.wifi;
    const QString ssid = chosenAccessPoint();
    m_joined = false;
    QString why; // said before the reminder
    if (ctx.settings.wifiAutoJoin) {
        if (!wifi || (ssid.isEmpty() && m_scanFailure != WifiFailure::None)) {
            const WifiFailure failure = wifi ? m_scanFailure : WifiFailure::NotAvailable;
            why = qtTrId("boardWifiNotJoined").replace(QLatin1String("{reason}"), reason(failure));
        } else if (ssid.isEmpty()) {
            why = qtTrId("boardWifiNotChosen");
        } else {
            LoadingOverlay::Busy busy = ctx.loadingOverlay().busy();
            const WifiFailure failure = co_await wifi->join(ssid, ctx.deviceWifiPassword);
            busy.release();
            if (!self) {
                if (failure == WifiFailure::None)
                    co_await wifi->restore();
                co_return QString();
            }
            if (failure == WifiFailure::None) {
                m_joined = true;
                co_return QString();
            }
            // The network's name is anyone's to choose: it goes in last, held apart from the sentence.
            why = filledIn(qtTrId("boardWifiJoinFailed").replace(QLatin1String("{reason}"), reason(failure)),
                           u"{ssid}", ssid, AppDictionary::inUse());
        }
    }
    QString reminder = qtTrId("connectToDeviceWifi");
    static const QLatin1String placeholder("{_DeviceWifiPass}");
    if (const qsizetype at = reminder.indexOf(placeholder); at >= 0)
        reminder.replace(at, placeholder.size(), isolated(ctx.deviceWifiPassword)); // its own direction
    if (!why.isEmpty())
        reminder = why + QStringLiteral("\n\n") + reminder;
    co_await ctx.showSimpleAlert(QT_TRID_NOOP("noteTitle"), reminder);
    co_return QString();
}

QCoro::Task<> DeviceExchange::disconnectFromWifi()
{
    WifiPort *wifi = m_ctx.wifi;
    // Reading the flag also clears it, so one join is undone at most once. After the wait only
    // locals are used, so this object may end meanwhile.
    if (!std::exchange(m_joined, false) || !wifi)
        co_return;
    const LoadingOverlay::Busy busy = m_ctx.loadingOverlay().busy();
    const WifiFailure failure = co_await wifi->restore();
    if (failure != WifiFailure::None)
        qCDebug(lcWifi) << "going back to the earlier network failed:" << int(failure);
}

QCoro::Task<ExchangeResult> DeviceExchange::run(std::optional<BoardCommand> command,
                                                std::function<bool()> beforeLogin)
{
    QPointer<DeviceExchange> self(this);
    AppContext &ctx = m_ctx;
    const Session::Guard session = ctx.session.guard();
    ExchangeResult result;
    // The computer is on one network at a time, and the one before comes back at each exchange's end.
    if (m_exchanging) {
        const LoadingOverlay::Busy busy = ctx.loadingOverlay().busy();
        while (self && m_exchanging)
            co_await qCoro(this, &DeviceExchange::exchangeEnded);
    }
    if (!self || !session)
        co_return result;
    m_exchanging = true;
    const QString reminder = co_await connectToWifi();
    // Left again at the end whatever happens meanwhile, this object's end included.
    WifiPort *joined = self && m_joined ? ctx.wifi : nullptr;
    result.reminded = reminder.isEmpty();
    if (!result.reminded)
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), reminder);
    // Nothing more goes to the board for a session that has ended meanwhile.
    if (self && result.reminded && session)
        result.checked = !beforeLogin || beforeLogin();
    if (self && result.checked)
        result.login = co_await login();
    if (self && result.login.succeeded() && command)
        result.command = co_await send(std::move(*command));
    if (self)
        co_await disconnectFromWifi();
    else if (joined)
        co_await joined->restore();
    if (self) {
        m_exchanging = false;
        // One that waits goes on once this one's caller has shown what came of it.
        QMetaObject::invokeMethod(this, &DeviceExchange::exchangeEnded, Qt::QueuedConnection);
    }
    co_return result;
}

QCoro::Task<BoardReply> DeviceExchange::login()
{
    QPointer<DeviceExchange> self(this);
    const QString query = queryOf({{QStringLiteral("username"), QStringLiteral("admin")},
                                   {QStringLiteral("password"), m_ctx.deviceAdminPassword}});
    const HttpResponse response = co_await m_ctx.httpDeviceService().get(QStringLiteral("login?") + query, {});
    boost::json::object answer;
    BoardReply reply = readBoardReply(response, &answer);
    if (!reply.succeeded() || !self)
        co_return reply;
    const boost::json::value *token = answer.if_contains("token");
    const boost::json::value *mac = answer.if_contains("ma");
    const boost::json::value *chip = answer.if_contains("ch");
    if (!token || !token->is_string() || !mac || !mac->is_string() || !chip || !chip->is_string()) {
        reply.outcome = BoardReply::Outcome::Failed;
        reply.failure = qtTrId("deviceReplyIncomplete");
        co_return reply;
    }
    m_deviceToken = jsonText(*token);
    setDeviceMac(jsonText(*mac));
    setDeviceChip(jsonText(*chip));
    setVerifyMessage({});
    co_return reply;
}

QCoro::Task<BoardReply> DeviceExchange::send(BoardCommand command)
{
    // The token comes from login(), which must have succeeded first.
    command.params.append({QStringLiteral("token"), deviceToken()});
    // No "?" is added here: as with "login?" above, the endpoint must bring its own.
    const QString path = command.endpoint + queryOf(command.params);
    const HttpResponse response = co_await m_ctx.httpDeviceService().get(path, {});
    co_return readBoardReply(response);
}
