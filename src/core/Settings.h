#pragma once

#include <QString>

// Values read from settings.ini in the application's configuration folder, a file that a person writes
// (read as IniFile takes it: values as written). A missing file or key means the built-in default.
struct Settings
{
    QString cloudHost = QStringLiteral("localhost:8443"); // host[:port], no scheme, no path
    QString caCertificates;                              // extra PEM file to trust; empty: system roots only
    QString deviceAddress = QStringLiteral("192.168.4.1");
    QString deviceWebUrl;                                // default: "http://" + deviceAddress
    QString deviceAdminPassword = QStringLiteral("QqRr2736");
    QString deviceWifiPassword = QStringLiteral("QqRr2736");
    QString language = QStringLiteral("fa");            // of the screens: "fa" or "en"
    bool notifications = true; // a board going offline or coming back is told through the tray
    bool closeToTray = false;  // closing the window leaves the program in the tray (when there is one)
    bool autostart = false;    // the program starts with the user's desktop session
    bool wifiAutoJoin = true;                            // the exchange joins the board's access point itself

    // Reads <configDir>/settings.ini; an empty configDir means the user's configuration folder.
    static Settings load(const QString &configDir = {});
    // The folder that holds settings.ini and preferences.ini.
    static QString configDir();
    // Writes the screens' language into settings.ini, changing that one line of it; false when it could
    // not be written (error says why).
    static bool saveLanguage(const QString &configDir, const QString &language, QString *error = nullptr);
    // Writes one key ("ui/closeToTray") into settings.ini, changing that one line of it (or adding it);
    // false when it could not be written (error says why).
    static bool saveValue(const QString &configDir, const QString &key, const QString &value,
                          QString *error = nullptr);
};
