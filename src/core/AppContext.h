#pragma once

#include "core/Ports.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/Timing.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QByteArray>
#include <QString>

class HttpService;
class LoadingOverlay;
class Preferences;
class TokenProtector;

// What the whole client shares: settings and timing, the session, the preferences store, the two HTTP
// services, the busy bar, the message dialogs and the platform ports. `main` makes one and hands it to
// every constructor; each test case makes a fresh one. Used from the one event loop only.
class AppContext
{
public:
    explicit AppContext(const Settings &settings = {}, const Timing &timing = {});
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    Settings settings;
    Timing timing;
    Clock clock = [] { return QDateTime::currentDateTime(); };

    // Derived from the settings once, at start.
    QString serverHost;    // cloud host[:port]
    QString serverUrl;     // "https://" + serverHost
    QString deviceWebUrl;  // the board's own web address
    QString deviceAdminPassword;
    QString deviceWifiPassword;

    Session session;

    // Where settings.ini and preferences.ini live; empty means the user's configuration folder.
    QString configDir;
    QString effectiveConfigDir() const;

    // The preferences store, null until it has been loaded. Before that, reads find nothing and writes,
    // removals and clearing are skipped silently. Writes say false when the change could not be stored.
    Preferences *prefs() const { return m_prefs.get(); }
    void setPrefs(std::unique_ptr<Preferences> store);
    std::optional<QString> prefGet(const QString &key) const;
    QCoro::Task<bool> prefSet(QString key, QString value, bool ownFile = false);
    // A large value as UTF-8 in a file of its own, written and read off the UI thread.
    QCoro::Task<bool> prefSetUtf8(QString key, QByteArray utf8);
    QCoro::Task<std::optional<QByteArray>> prefReadUtf8(QString key);
    QCoro::Task<bool> prefRemove(QString key);
    QCoro::Task<bool> prefClear();

    // The cloud's and the board's HTTP clients, created at first use. A cloud request of the signed-in
    // session answered 401 reports the session rejected.
    HttpService &httpService();
    HttpService &httpDeviceService();
    LoadingOverlay &loadingOverlay();

    // The message dialogs, in the screens' language. Title and message may be dictionary keys or finished
    // texts. The busy bar stays while a request is still running behind the dialog. The outcome is "OK",
    // "Cancel", or nothing when the dialog was dismissed.
    QCoro::Task<DialogOutcome> showSimpleAlert(QString title, QString message);
    QCoro::Task<DialogOutcome> showSimpleConfirm(QString title, QString message,
                                                 std::function<QCoro::Task<>()> onConfirm);

    // Platform ports; main installs the real ones, tests their scripted ones. Not owned.
    DialogPresenter *dialogs = nullptr;
    UrlLauncher *urlLauncher = nullptr;
    AppExit *appExit = nullptr;
    LocationPermission *locationPermission = nullptr;
    Autostart *autostart = nullptr;
    WifiPort *wifi = nullptr; // null: the board's access point is joined by hand
    NetworkWatch *networkWatch = nullptr; // null: the network counts as always there, and nothing wakes
    TokenProtector *tokenProtector = nullptr;

private:
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<LoadingOverlay> m_loadingOverlay;
    std::unique_ptr<HttpService> m_httpService;
    std::unique_ptr<HttpService> m_httpDeviceService;
};
