/*
 * Keeps the state shared by the whole client and a plain pointer to the current instance, which it
 * does not own. setGlobals must come before the first globals() call; currentGlobals and
 * isCurrentGlobals also work when none is set. The HTTP clients and their common loading overlay
 * are built on first request.
 */
#include "app/Globals.h"

#include "account/HttpService.h"
#include "app/LoadingOverlay.h"
#include "app/Preferences.h"

namespace {
Globals *g_current = nullptr;
}

Globals &globals()
{
    Q_ASSERT(g_current);
    return *g_current;
}

void setGlobals(Globals *g)
{
    g_current = g;
}

Globals *currentGlobals()
{
    return g_current;
}

// Null is never current, not even while no instance is set.
bool isCurrentGlobals(const Globals *g)
{
    return g && g == g_current;
}

Globals::Globals(const Settings &s, const Timing &t)
    : settings(s), timing(t)
{
    connectTime = clock().addMSecs(-3'600'000); // the first connection attempt passes the throttle at once
    serverHost = settings.cloudHost;
    serverUrl = QStringLiteral("https://") + settings.cloudHost;
    deviceWebUrl = settings.deviceWebUrl.isEmpty() ? QStringLiteral("http://") + settings.deviceAddress
                                                   : settings.deviceWebUrl;
    deviceAdminPassword = settings.deviceAdminPassword;
    deviceWifiPassword = settings.deviceWifiPassword;
}

Globals::~Globals()
{
    // Handlers are disconnected before the socket is deleted, so nothing it emits while closing
    // reaches them.
    for (const auto &c : std::as_const(wsSubscription))
        QObject::disconnect(c);
    delete wsChannel.data();
    // Another instance may already have been installed; its pointer must survive this one's end.
    if (g_current == this)
        g_current = nullptr;
}

HttpService &Globals::httpService()
{
    // The address is taken once, here: a later change of serverUrl does not reach a client that
    // already exists.
    if (!m_httpService)
        m_httpService = std::make_unique<HttpService>(serverUrl + QLatin1Char('/'), timing.httpTimeout,
                                                      &loadingOverlay(), settings.caCertificates);
    return *m_httpService;
}

HttpService &Globals::httpDeviceService()
{
    if (!m_httpDeviceService)
        m_httpDeviceService = std::make_unique<HttpService>(
            QStringLiteral("http://") + settings.deviceAddress + QLatin1Char('/'), timing.httpTimeout,
            &loadingOverlay(), settings.caCertificates);
    return *m_httpDeviceService;
}

LoadingOverlay &Globals::loadingOverlay()
{
    if (!m_loadingOverlay)
        m_loadingOverlay = std::make_unique<LoadingOverlay>();
    return *m_loadingOverlay;
}
