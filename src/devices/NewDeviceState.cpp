#include "devices/NewDeviceState.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/CloudReply.h"
#include "core/HttpService.h"
#include "devices/DeviceExchange.h"
#include "link/Channel.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

NewDeviceState::NewDeviceState(AppContext &context, Channel &channel, DeviceExchange &exchange,
                               Navigation &page, QObject *parent)
    : ScreenState(parent), m_ctx(context), m_channel(channel), m_exchange(exchange), m_page(page)
{
    // The exchange is shared with the detail screen and outlives the visit.
    m_exchange.setDeviceMac({});
    m_exchange.setDeviceChip({});
    // Nothing of an earlier provisioning stays: no stale message under a button, and no hidden
    // password that would be sent without being shown.
    m_exchange.setVerifyMessage({});
    m_exchange.setChosenAccessPoint({});
}

void NewDeviceState::verifyNewDevice()
{
    startActionUnlessRunning(this, &NewDeviceState::verifyTask, &NewDeviceState::actionFinished);
}

void NewDeviceState::saveWifiNewDevice()
{
    startActionUnlessRunning(this, &NewDeviceState::saveWifiTask, &NewDeviceState::actionFinished);
}

void NewDeviceState::addNewDevice()
{
    startActionUnlessRunning(this, &NewDeviceState::addTask, &NewDeviceState::actionFinished);
}

QCoro::Task<> NewDeviceState::verifyTask()
{
    const auto run = startRun();
    if (!run)
        co_return;
    // A verification that fails must not leave the identity of a board verified before: only what this
    // login tells may be bound to the account.
    m_exchange.setDeviceMac({});
    m_exchange.setDeviceChip({});
    QPointer<NewDeviceState> self(this);
    AppContext &ctx = m_ctx;
    const Session::Guard session = ctx.session.guard();
    const ExchangeResult result = co_await m_exchange.run(std::nullopt);
    if (!self || !session || !result.reminded)
        co_return;
    switch (result.login.outcome) {
    case BoardReply::Outcome::Succeeded:
        break; // the login stored the board's MAC and chip: the second stage shows
    case BoardReply::Outcome::Refused:
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("loginFailed"));
        break;
    case BoardReply::Outcome::BadStatus:
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("deviceConnectionFailed"));
        break;
    case BoardReply::Outcome::Failed:
        qCDebug(lcHttp).noquote() << "verifying the device failed:" << result.login.failure;
        m_exchange.setVerifyMessage(result.login.failure);
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"),
                                     QT_TRID_NOOP("deviceConnectionFailedPrompt"));
        break;
    }
}

QCoro::Task<> NewDeviceState::saveWifiTask()
{
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<NewDeviceState> self(this);
    AppContext &ctx = m_ctx;
    const Session::Guard session = ctx.session.guard();
    // The network name and password go as they are, empty ones included.
    BoardCommand command{QStringLiteral("changewifi?"),
                         {{QStringLiteral("username"), newWifiUsername()},
                          {QStringLiteral("password"), newWifiPassword()}}};
    const ExchangeResult result = co_await m_exchange.run(std::move(command));
    if (!self || !session || !result.reminded)
        co_return;
    const BoardReply &last = result.command ? *result.command : result.login;
    switch (last.outcome) {
    case BoardReply::Outcome::Succeeded:
        m_channel.readServerDeviceInfo();
        setNewWifiSent(true);
        setNewWifiMessage(qtTrId("wifiSettingsSaved") + qtTrId("disconnectAndReconnectPrompt"));
        break;
    case BoardReply::Outcome::Refused:
        if (!result.command) {
            co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionNotOk"));
            break;
        }
        // The board answered but did not take the network: the user may still go on, and is told so.
        setNewWifiSent(true);
        setNewWifiMessage(qtTrId("wifiSettingsSavedPrompt"));
        break;
    case BoardReply::Outcome::BadStatus:
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionNotOk"));
        break;
    case BoardReply::Outcome::Failed:
        qCDebug(lcHttp).noquote() << "handing the network to the device failed:" << last.failure;
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("wifiSettingsFailedPrompt"));
        break;
    }
}

QCoro::Task<> NewDeviceState::addTask()
{
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<NewDeviceState> self(this);
    AppContext &ctx = m_ctx;
    const Session::Guard session = ctx.session.guard();
    co_await m_exchange.disconnectFromWifi();
    // Time to get back on the internet; never shorter, whatever the timer's slack.
    const QDeadlineTimer ready(ctx.timing.addDeviceDelay, Qt::PreciseTimer);
    while (!ready.hasExpired()) {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(std::max<qint64>(1, ready.remainingTime())));
        co_await timer;
    }
    if (!self || !session)
        co_return;
    boost::json::object body;
    body["chip"] = m_exchange.deviceChip().toStdString();
    body["mac"] = m_exchange.deviceMac().toStdString();
    body["Token"] = ctx.session.token().toStdString();
    const HttpResponse response = co_await ctx.httpService().post(QStringLiteral("adddevice"), std::move(body),
                                                                  cloudJsonHeaders());
    if (!self || !session)
        co_return;
    const CloudReply reply = readCloudReply(response);
    switch (reply.outcome) {
    case CloudReply::Outcome::Succeeded:
        setAddDeviceMessage({});
        m_page.show(Screen::DeviceList);
        m_channel.getSwitches();
        break;
    case CloudReply::Outcome::Refused:
        setAddDeviceMessage(reply.message);
        break;
    case CloudReply::Outcome::BadStatus:
        setAddDeviceMessage(qtTrId("addDeviceFailed"));
        break;
    case CloudReply::Outcome::Failed:
    case CloudReply::Outcome::Malformed:
        qCDebug(lcHttp).noquote() << "adding the device failed:" << reply.errorString;
        setAddDeviceMessage(qtTrId("internetConnectionFailed"));
        break;
    }
}
