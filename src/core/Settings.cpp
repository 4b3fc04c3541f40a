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
    if (s.deviceWebUrl.isEmpty())
        s.deviceWebUrl = QStringLiteral("http://") + s.deviceAddress;
    return s;
}
