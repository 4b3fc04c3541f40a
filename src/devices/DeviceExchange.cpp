#include "devices/DeviceExchange.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/HttpService.h"
#include "core/Json.h"

#include <QPointer>

namespace {

// The parameters as a query string, in their order.
QString queryOf(const QList<std::pair<QString, QString>> &params)
{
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
    std::optional<boost::json::value> parsed =
        parseJson(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!parsed || !parsed->is_object()) {
        reply.failure = QStringLiteral("The device's answer is not a JSON object.");
        return reply;
    }
    const boost::json::value *success = parsed->get_object().if_contains("success");
    reply.outcome = success && success->is_bool() && success->get_bool() ? BoardReply::Outcome::Succeeded
                                                                          : BoardReply::Outcome::Refused;
    if (object)
        *object = std::move(parsed->get_object());
    return reply;
}

} // namespace

DeviceExchange::DeviceExchange(AppContext &context, Navigation &page, QObject *parent)
    : ScreenState(parent), m_ctx(context), m_page(page)
{}

QCoro::Task<QString> DeviceExchange::connectToWifi()
{
    QString reminder = m_page.tr(QStringLiteral("connectToDeviceWifi"));
    static const QLatin1String placeholder("{_DeviceWifiPass}");
    if (const qsizetype at = reminder.indexOf(placeholder); at >= 0)
        reminder.replace(at, placeholder.size(), m_ctx.deviceWifiPassword);
    AppContext &ctx = m_ctx; // the dialog may outlive this object
    co_await ctx.showSimpleAlert(QStringLiteral("noteTitle"), reminder);
    co_return QString();
}

QCoro::Task<> DeviceExchange::disconnectFromWifi()
{
    co_return;
}

QCoro::Task<ExchangeResult> DeviceExchange::run(std::optional<BoardCommand> command,
                                                std::function<bool()> beforeLogin)
{
    QPointer<DeviceExchange> self(this);
    AppContext &ctx = m_ctx;
    ExchangeResult result;
    const QString reminder = co_await connectToWifi();
    result.reminded = reminder.isEmpty();
    if (!result.reminded)
        co_await ctx.showSimpleAlert(QStringLiteral("errorTitle"), reminder);
    if (self && result.reminded)
        result.checked = !beforeLogin || beforeLogin();
    if (self && result.checked)
        result.login = co_await login();
    if (self && result.login.succeeded() && command)
        result.command = co_await send(std::move(*command));
    if (self)
        co_await disconnectFromWifi();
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
        reply.failure = m_page.tr(QStringLiteral("deviceReplyIncomplete"));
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
    command.params.append({QStringLiteral("token"), deviceToken()});
    const QString path = command.endpoint + queryOf(command.params);
    const HttpResponse response = co_await m_ctx.httpDeviceService().get(path, {});
    co_return readBoardReply(response);
}
