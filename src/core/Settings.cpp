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
    if (language == QLatin1String("en"))
        s.language = language;
    QString autoJoin;
    read("wifi/autoJoin", autoJoin);
    const QString off = autoJoin.trimmed().toLower();
    if (off == QLatin1String("false") || off == QLatin1String("0") || off == QLatin1String("no") ||
        off == QLatin1String("off"))
        s.wifiAutoJoin = false;
    if (s.deviceWebUrl.isEmpty())
        s.deviceWebUrl = QStringLiteral("http://") + s.deviceAddress;
    return s;
}

bool Settings::saveLanguage(const QString &configDir, const QString &language)
{
    const QString dir = configDir.isEmpty() ? Settings::configDir() : configDir;
    if (!QDir().mkpath(dir))
        return false;
    QSettings ini(QDir(dir).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("ui/language"), language);
    ini.sync();
    return ini.status() == QSettings::NoError;
}
