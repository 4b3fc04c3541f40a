#pragma once

#include <QString>

// Values read from settings.ini in the application's configuration folder. A missing file or key means
// the built-in default.
struct Settings
{
    QString cloudHost = QStringLiteral("localhost:8443"); // host[:port], no scheme, no path
    QString caCertificates;                              // extra PEM file to trust; empty: system roots only
    QString deviceAddress = QStringLiteral("192.168.4.1");
    QString deviceWebUrl;                                // default: "http://" + deviceAddress
    QString deviceAdminPassword = QStringLiteral("QqRr2736");
    QString deviceWifiPassword = QStringLiteral("QqRr2736");
    QString language = QStringLiteral("fa");            // of the screens: "fa" or "en"
    bool wifiAutoJoin = true;                            // the exchange joins the board's access point itself

    // Reads <configDir>/settings.ini; an empty configDir means the user's configuration folder.
    static Settings load(const QString &configDir = {});
    // The folder that holds settings.ini and preferences.ini.
    static QString configDir();
    // Writes the screens' language into settings.ini, keeping every other key; false when it could
    // not be written.
    static bool saveLanguage(const QString &configDir, const QString &language);
};
