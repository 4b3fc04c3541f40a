// The detail screen's commands to the board itself, each one exchange over the board's access point:
// the Wi-Fi change, the restart and the factory reset.
#include "devices/DeviceDetailState.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/HttpService.h"
#include "devices/DeviceExchange.h"
#include "link/Channel.h"

#include <QPointer>

void DeviceDetailState::saveWifiDeviceDetail()
{
    startActionUnlessRunning(this, &DeviceDetailState::saveWifiTask, &DeviceDetailState::actionFinished);
}

QCoro::Task<> DeviceDetailState::saveWifiTask()
{
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<DeviceDetailState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    AppContext &ctx = m_ctx;
    const QString network = detailWifiUsername();
    const QString password = detailWifiPassword();
    std::function<bool()> filledIn = [self, network, password] {
        if (!network.isEmpty() && !password.isEmpty())
            return true;
        if (self)
            self->setDetailWifiMessage(qtTrId("wifiNotChangedOrEmpty"));
        return false;
    };
    BoardCommand command{QStringLiteral("changewifi?"),
                         {{QStringLiteral("username"), network}, {QStringLiteral("password"), password}}};
    const ExchangeResult result = co_await m_exchange.run(std::move(command), std::move(filledIn));
    if (!self || !session || !result.checked)
        co_return;
    const BoardReply &last = result.command ? *result.command : result.login;
    if (last.outcome == BoardReply::Outcome::Failed) {
        qCDebug(lcHttp).noquote() << "changing the device's Wi-Fi failed:" << last.failure;
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("wifiSettingsFailedPrompt"));
    } else if (!result.command) {
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionNotOk"));
    } else if (last.succeeded()) {
        m_channel.readServerDeviceInfo(); // the new network comes back with the next list
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("successTitle"), QT_TRID_NOOP("wifiSettingsSaved"));
    } else if (last.outcome == BoardReply::Outcome::Refused) {
        // Said plainly: the board did not take the network, so nothing was saved.
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("wifiSettingsRefused"));
    } else {
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"),
                                     QT_TRID_NOOP("wifiSettingsFailedNotAvailable"));
    }
}

void DeviceDetailState::restartDevice()
{
    BoardAction restart = [](DeviceDetailState &self) {
        return self.runBoardCommand(QStringLiteral("restart?"), QT_TRID_NOOP("restartSuccess"));
    };
    if (!running())
        confirmThen(QT_TRID_NOOP("restartTitle"), QT_TRID_NOOP("restartConfirmation"), std::move(restart));
}

void DeviceDetailState::resetFactoryDevice()
{
    BoardAction reset = [](DeviceDetailState &self) {
        return self.runBoardCommand(QStringLiteral("restfactory?"), QT_TRID_NOOP("resetFactorySuccess"));
    };
    if (!running())
        confirmThen(QT_TRID_NOOP("resetFactoryTitle"), QT_TRID_NOOP("resetFactoryConfirmation"),
                    std::move(reset));
}

QCoro::Task<> DeviceDetailState::runBoardCommand(QString endpoint, QString successText)
{
    QPointer<DeviceDetailState> self(this);
    AppContext &ctx = m_ctx;
    const Session::Guard session = ctx.session.guard();
    BoardCommand command{std::move(endpoint), {}};
    const ExchangeResult result = co_await m_exchange.run(std::move(command));
    // The screen left meanwhile: its visit has ended, and the next one does not hear of this.
    if (!self || !session || !result.reminded)
        co_return;
    const BoardReply &last = result.command ? *result.command : result.login;
    if (last.succeeded() && result.command)
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("successTitle"), successText);
    else if (last.outcome == BoardReply::Outcome::Failed)
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), last.failure);
    else // any refusal or other status, the login's included, is reported the same way
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("communicationFailed"));
}
