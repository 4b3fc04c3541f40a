#include "core/AppContext.h"

#include "core/AppDictionary.h"
#include "core/HttpService.h"
#include "core/LoadingOverlay.h"
#include "core/Preferences.h"

Q_LOGGING_CATEGORY(lcWifi, "lumivoke.wifi")

AppContext::AppContext(const Settings &s, const Timing &t)
    : settings(s), timing(t)
{
    serverHost = settings.cloudHost;
    serverUrl = QStringLiteral("https://") + settings.cloudHost;
    deviceWebUrl = settings.deviceWebUrl.isEmpty() ? QStringLiteral("http://") + settings.deviceAddress
                                                   : settings.deviceWebUrl;
    deviceAdminPassword = settings.deviceAdminPassword;
    deviceWifiPassword = settings.deviceWifiPassword;
}

AppContext::~AppContext() = default;

QString AppContext::effectiveConfigDir() const
{
    return configDir.isEmpty() ? Settings::configDir() : configDir;
}

void AppContext::setPrefs(std::unique_ptr<Preferences> store)
{
    m_prefs = std::move(store);
}

std::optional<QString> AppContext::prefGet(const QString &key) const
{
    if (m_prefs)
        return m_prefs->getString(key);
    return std::nullopt;
}

QCoro::Task<bool> AppContext::prefSet(QString key, QString value, bool ownFile)
{
    if (!m_prefs)
        co_return true; // skipped: nothing is stored before the store has loaded
    co_return co_await m_prefs->setString(std::move(key), std::move(value), ownFile);
}

QCoro::Task<bool> AppContext::prefSetUtf8(QString key, QByteArray utf8)
{
    if (!m_prefs)
        co_return true; // skipped: nothing is stored before the store has loaded
    co_return co_await m_prefs->setUtf8(std::move(key), std::move(utf8));
}

QCoro::Task<std::optional<QByteArray>> AppContext::prefReadUtf8(QString key)
{
    if (!m_prefs)
        co_return std::nullopt;
    co_return co_await m_prefs->readUtf8(std::move(key));
}

QCoro::Task<bool> AppContext::prefRemove(QString key)
{
    if (!m_prefs)
        co_return true; // skipped: nothing is stored before the store has loaded
    co_return co_await m_prefs->remove(std::move(key));
}

QCoro::Task<bool> AppContext::prefClear()
{
    if (!m_prefs)
        co_return true; // skipped: nothing is stored before the store has loaded
    co_return co_await m_prefs->clear();
}

// The largest answer bodies taken from the cloud and from a device: far above any real answer, so that
// only a broken or hostile peer runs into them, and low enough that such a peer cannot eat the memory.
constexpr qint64 cloudBodyLimit = 8 * 1024 * 1024;
constexpr qint64 deviceBodyLimit = 1024 * 1024;

HttpService &AppContext::httpService()
{
    if (!m_httpService) {
        m_httpService =
            std::make_unique<HttpService>(serverUrl + QLatin1Char('/'), timing.httpTimeout, cloudBodyLimit,
                                          &loadingOverlay(), settings.caCertificates);
        m_httpService->setRequestStamp([this] { return session.epoch(); });
        QObject::connect(m_httpService.get(), &HttpService::unauthorized, &session, [this](quint64 epoch) {
            if (epoch == session.epoch())
                session.reportRejected();
        });
    }
    return *m_httpService;
}

HttpService &AppContext::httpDeviceService()
{
    if (!m_httpDeviceService)
        m_httpDeviceService = std::make_unique<HttpService>(
            QStringLiteral("http://") + settings.deviceAddress + QLatin1Char('/'), timing.httpTimeout,
            deviceBodyLimit, &loadingOverlay(), settings.caCertificates);
    return *m_httpDeviceService;
}

LoadingOverlay &AppContext::loadingOverlay()
{
    if (!m_loadingOverlay)
        m_loadingOverlay = std::make_unique<LoadingOverlay>();
    return *m_loadingOverlay;
}

QCoro::Task<DialogOutcome> AppContext::showSimpleAlert(QString title, QString message)
{
    if (!dialogs)
        co_return std::nullopt;
    co_return co_await dialogs->alert(AppDictionary::get(title), AppDictionary::get(message), qtTrId("ok"));
}

namespace {

// Runs a confirmed action to its end. The action (and what it captured) lives in this coroutine's frame
// until it has finished, however long it waits, while the dialog's caller already has its outcome.
QCoro::Task<> runConfirmed(std::function<QCoro::Task<>()> action)
{
    co_await action();
}

} // namespace

QCoro::Task<DialogOutcome> AppContext::showSimpleConfirm(QString title, QString message,
                                                         std::function<QCoro::Task<>()> onConfirm)
{
    if (!dialogs)
        co_return std::nullopt;
    const auto result = co_await dialogs->confirm(AppDictionary::get(title), AppDictionary::get(message),
                                                  qtTrId("cancel"), qtTrId("ok"));
    if (result && *result == QLatin1String("OK") && onConfirm)
        runConfirmed(std::move(onConfirm)); // after the dialog has closed; not waited for
    co_return result;
}
