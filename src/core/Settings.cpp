#include "core/Settings.h"

#include "core/IniFile.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString folder(const QString &configDir)
{
    return configDir.isEmpty() ? Settings::configDir() : configDir;
}

QString filePath(const QString &configDir)
{
    return QDir(folder(configDir)).filePath(QStringLiteral("settings.ini"));
}

// "section/key"
std::pair<QString, QString> splitKey(const QString &key)
{
    const qsizetype slash = key.indexOf(u'/');
    return {key.left(slash), key.mid(slash + 1)};
}

} // namespace

QString Settings::configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

Settings Settings::load(const QString &configDir)
{
    // A file that cannot be read counts as none: every setting its default.
    const IniFile ini = IniFile::read(filePath(configDir)).value_or(IniFile());

    Settings s;
    auto read = [&ini](const char *key, QString &value) {
        const auto [section, name] = splitKey(QLatin1String(key));
        if (std::optional<QString> v = ini.value(section, name))
            value = *v;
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
    // A flag reads "true" or "false" (also 1 or 0, yes or no, on or off); anything else keeps the default.
    auto readFlag = [&read](const char *key, bool &value) {
        QString v;
        read(key, v);
        v = v.toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes") ||
            v == QLatin1String("on"))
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

bool Settings::saveLanguage(const QString &configDir, const QString &language, QString *error)
{
    return saveValue(configDir, QStringLiteral("ui/language"), language, error);
}

bool Settings::saveValue(const QString &configDir, const QString &key, const QString &value, QString *error)
{
    const QString dir = folder(configDir);
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // The file as it is now: the person may have changed it since the start. One that cannot be read is
    // not written over.
    const QString path = filePath(configDir);
    std::optional<IniFile> ini = IniFile::read(path, error);
    if (!ini)
        return false;
    const auto [section, name] = splitKey(key);
    if (!ini->setValue(section, name, value)) {
        if (error)
            *error = QStringLiteral("a value of one line only");
        return false;
    }
    return ini->save(path, error);
}
