/*
 * Reads settings.ini over the struct's built-in defaults and writes single keys back. Loading and
 * saving resolve an empty folder alike and open the file afresh, so a saved value shows up in the
 * next load, while a Settings loaded earlier keeps its old values.
 */
#include "core/Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QString Settings::configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

Settings Settings::load(const QString &configDir)
{
    const QString dir = configDir.isEmpty() ? Settings::configDir() : configDir;
    QSettings ini(QDir(dir).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    Settings s;
    auto read = [&ini](const char *key, QString &value) {
        const QVariant v = ini.value(QLatin1String(key));
        // An absent key leaves the default; a key present but empty replaces it with empty text.
        if (v.isValid())
            value = v.toString();
    };
    read("cloud/host", s.cloudHost);
    read("cloud/caCertificates", s.caCertificates);
    read("device/address", s.deviceAddress);
    read("device/webUrl", s.deviceWebUrl);
    read("device/adminPassword", s.deviceAdminPassword);
    read("device/wifiPassword", s.deviceWifiPassword);
    QString language;
    read("ui/language", language);
    // Case-sensitive: "EN" or an unknown language keeps the default "fa".
    if (language == QLatin1String("en"))
        s.language = language;
    // A flag reads "true" or "false" (also 1 or 0, yes or no, on or off); anything else keeps the default.
    auto readFlag = [&ini](const char *key, bool &value) {
        // " Yes " becomes "yes" and counts as true; a missing key gives empty text, which matches
        // neither list.
        const QString v = ini.value(QLatin1String(key)).toString().trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("on"))
            value = true;
        else if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no") ||
                 v == QLatin1String("off"))
            value = false;
    };
    readFlag("ui/notifications", s.notifications);
    readFlag("ui/closeToTray", s.closeToTray);
    readFlag("ui/autostart", s.autostart);
    readFlag("wifi/autoJoin", s.wifiAutoJoin);
    if (s.deviceWebUrl.isEmpty())
        s.deviceWebUrl = QStringLiteral("http://") + s.deviceAddress;
    return s;
}

bool Settings::saveLanguage(const QString &configDir, const QString &language)
{
    return saveValue(configDir, QStringLiteral("ui/language"), language);
}

bool Settings::saveValue(const QString &configDir, const QString &key, const QVariant &value)
{
    const QString dir = configDir.isEmpty() ? Settings::configDir() : configDir;
    if (!QDir().mkpath(dir))
        return false;
    QSettings ini(QDir(dir).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ini.setValue(key, value);
    // setValue() only changes memory; sync() writes the file, so status() can report a failed
    // write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
