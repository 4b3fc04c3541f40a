#pragma once

#include "app/Settings.h"
#include "app/Timing.h"

#include <boost/json/array.hpp>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocket>
#include <memory>

class DialogPresenter;
class UrlLauncher;
class AppExit;
class LocationPermission;
class HttpService;
class LoadingOverlay;
class MyHomePageState;
class Preferences;
class TokenProtector;

// The state that the whole client shares. `main` creates the one instance; each test case makes a fresh
// one, so nothing leaks between cases. Everything is used from the one event loop only.
struct Globals
{
    explicit Globals(const Settings &settings = {}, const Timing &timing = {});
    ~Globals();
    Globals(const Globals &) = delete;
    Globals &operator=(const Globals &) = delete;

    Settings settings;
    Timing timing;
    Clock clock = [] { return QDateTime::currentDateTime(); };

    // The account's device list: the "data" of the last "ongetswitches" message.
    boost::json::array listSwitches;
    // Bumped whenever listSwitches is replaced, so views recompute their summaries only then.
    quint64 listSwitchesGeneration = 0;

    QDateTime connectTime;
    QString serverHost;
    QString serverUrl;
    QString deviceWebUrl;
    QString deviceAdminPassword;
    QString deviceWifiPassword;

    QString appUsername;
    QString appToken;

    // Realtime channel. The socket belongs to the channel code; wsSubscription holds the handler
    // connections of the current channel.
    QPointer<QWebSocket> wsChannel;
    QList<QMetaObject::Connection> wsSubscription;
    bool socketConnected = false;
    bool timerBusy = false;
    int pingCounter = 0;
    bool switchesRequested = false;
    int silentTicks = 0; // ticks since the last text arrived on an up channel
    std::unique_ptr<QTimer> serviceTimer;

    Preferences *prefs = nullptr; // null until the preferences store has been loaded
    std::unique_ptr<Preferences> prefsStore; // owns *prefs once loaded
    MyHomePageState *homePageState = nullptr;

    // Created at first use, like the two global HTTP clients of the behaviour.
    HttpService &httpService();
    HttpService &httpDeviceService();
    LoadingOverlay &loadingOverlay();

    // Platform ports; main installs the real ones, tests their scripted ones. Not owned.
    DialogPresenter *dialogs = nullptr;
    UrlLauncher *urlLauncher = nullptr;
    AppExit *appExit = nullptr;
    LocationPermission *locationPermission = nullptr;
    TokenProtector *tokenProtector = nullptr;

    // Where preferences.ini lives; empty means the user's configuration folder.
    QString configDir;

private:
    std::unique_ptr<HttpService> m_httpService;
    std::unique_ptr<HttpService> m_httpDeviceService;
    std::unique_ptr<LoadingOverlay> m_loadingOverlay;
};

// The current instance. Set by main or a test fixture.
Globals &globals();
void setGlobals(Globals *g);
Globals *currentGlobals(); // null when none is set
// Whether `g` is still the current instance: a step that resumes after a wait checks this before it
// touches the shared state again (a test may have ended its client meanwhile).
bool isCurrentGlobals(const Globals *g);
