#include "scheduler/ScheduleExchange.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/AppDictionary.h"
#include "core/CloudReply.h"
#include "core/HttpService.h"
#include "scheduler/SchedulerState.h"

#include <QCoroSignal>
#include <QMetaMethod>
#include <QLoggingCategory>
#include <QPointer>

namespace {

boost::json::string jsonString(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return boost::json::string(utf8.constData(), size_t(utf8.size()));
}

QCoro::Task<bool> notStored()
{
    co_return false;
}

} // namespace

ScheduleExchange::ScheduleExchange(AppContext &context, Navigation &page, QObject *parent)
    : ScreenState(parent), m_ctx(context), m_page(page)
{
}

void ScheduleExchange::setRelaySchedules(RelayList relays)
{
    m_relaySchedules = std::move(relays);
    Q_EMIT relaySchedulesChanged();
}

void ScheduleExchange::showScheduler()
{
    startAction(this, getDeviceSettings(), &ScheduleExchange::showSchedulerFinished);
}

QCoro::Task<> ScheduleExchange::getDeviceSettings()
{
    const auto run = startRun();
    if (!run)
        co_return;
    // The board the page is for: the one selected now, whatever is selected while the page is open.
    const qint64 deviceId = m_page.selectedDeviceId();
    // Both values are JSON strings: the user's token and the board's id in decimal.
    boost::json::object body;
    body["Token"] = jsonString(m_ctx.session.token());
    body["DeviceId"] = jsonString(QString::number(deviceId));
    AppContext &ctx = m_ctx; // this object may go while the request runs; the context outlives it
    QPointer<ScheduleExchange> self(this);
    const Session::Guard session = ctx.session.guard();
    const HttpResponse response =
        co_await ctx.httpService().post(QStringLiteral("getscheduler"), std::move(body), cloudJsonHeaders());
    if (!self || !session)
        co_return;
    const CloudReply reply = readCloudReply(response);
    bool handled = false;
    if (reply.succeeded()) {
        boost::json::object message;
        const auto *data = reply.body.if_contains("Data");
        message["data"] = data ? *data : boost::json::value();
        handled = co_await getDeviceScheduler(std::move(message), deviceId);
    } else {
        qCDebug(lcHttp).noquote() << "fetching the schedule failed:" << int(reply.outcome) << reply.errorString;
    }
    if (!handled)
        ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionFailed"));
}

QCoro::Task<bool> ScheduleExchange::getDeviceScheduler(boost::json::object message, qint64 deviceId)
{
    AppContext &ctx = m_ctx;
    const auto *data = message.if_contains("data");
    if (data && data->is_string()) {
        // The cloud says why in its own words; the user is told the board is offline.
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("deviceOfflineError"));
        co_return true;
    }
    if (!populateInitialRelayData(message))
        co_return false;
    // The window's navigator pushes the page; without one there is nothing to open it over.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ScheduleExchange::schedulerPageRequested))) {
        qCWarning(lcHttp).noquote() << AppDictionary::get(QT_TRID_NOOP("contextNotSetError"),
                                                          QStringLiteral("en"));
        co_return false;
    }

    SchedulerState::SaveCallback onSave = [self = QPointer<ScheduleExchange>(this),
                                                 deviceId](RelayList relays, QObject *pageContext) {
        return self ? self->schedulerCallback(std::move(relays), deviceId, pageContext) : notStored();
    };
    // Lives until the page has closed; the navigator's page refers to it until then.
    const QSharedPointer<SchedulerState> page(
        new SchedulerState(m_relaySchedules, std::move(onSave), m_page.language()), &QObject::deleteLater);
    // A session that ends takes its page with it.
    connect(&ctx.session, &Session::signedIn, page.get(), &SchedulerState::close);
    connect(&ctx.session, &Session::signedOut, page.get(), &SchedulerState::close);
    Q_EMIT schedulerPageRequested(page.get());
    if (!page->isClosed())
        co_await qCoro(page.get(), &SchedulerState::closed);
    co_return true;
}

bool ScheduleExchange::populateInitialRelayData(const boost::json::object &message)
{
    static const boost::json::value null;
    const auto *data = message.if_contains("data");
    QString error;
    const auto records = readRelaySchedules(data ? *data : null, &error);
    if (!records) {
        qCWarning(lcHttp).noquote() << "the schedule cannot be read:" << error;
        return false;
    }
    setRelaySchedules(makeRelayList(*records));
    return true;
}

QCoro::Task<bool> ScheduleExchange::schedulerCallback(RelayList relays, qint64 deviceId, QObject *pageContext)
{
    const QPointer<QObject> context(pageContext);
    const bool stored = co_await onSetDeviceScheduler(std::move(relays), deviceId);
    // After the success dialog has closed, the page closes.
    if (stored) {
        if (auto *page = qobject_cast<SchedulerState *>(context.data()))
            page->close();
    }
    co_return stored;
}

QCoro::Task<bool> ScheduleExchange::onSetDeviceScheduler(RelayList relays, qint64 deviceId)
{
    if (relays.isEmpty())
        co_return false;
    boost::json::array records;
    for (const RelayDataPtr &relay : relays)
        records.push_back(relayRecordJson(relay->record(), deviceId));
    co_return co_await setDeviceSettings(std::move(records));
}

QCoro::Task<bool> ScheduleExchange::setDeviceSettings(boost::json::array records)
{
    HttpHeaders headers = cloudJsonHeaders();
    headers.append({QByteArrayLiteral("Token"), m_ctx.session.token().toUtf8()});
    AppContext &ctx = m_ctx; // this object may go while the request runs; the context outlives it
    const Session::Guard session = ctx.session.guard();
    const HttpResponse response =
        co_await ctx.httpService().post(QStringLiteral("setscheduler"), std::move(records), headers);
    if (!session)
        co_return false;
    const CloudReply reply = readCloudReply(response);
    if (reply.succeeded()) {
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("successTitle"), QT_TRID_NOOP("settingsUpdateSuccess"));
        co_return true;
    }
    qCDebug(lcHttp).noquote() << "storing the schedule failed:" << int(reply.outcome) << reply.errorString;
    co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionFailed"));
    co_return false;
}
