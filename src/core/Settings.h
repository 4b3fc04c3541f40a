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

    // Reads <configDir>/settings.ini; an empty configDir means the user's configuration folder.
    static Settings load(const QString &configDir = {});
    // The folder that holds settings.ini and preferences.ini.
    static QString configDir();
};
