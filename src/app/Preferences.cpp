#include "app/Preferences.h"

#include "app/Globals.h"
#include "app/Settings.h"
#include "app/TokenProtector.h"

#include <QDir>

Q_LOGGING_CATEGORY(lcPrefs, "lumivoke.prefs")

namespace {

constexpr char kFileName[] = "preferences.ini";
constexpr char kTokenKey[] = "AppToken";

bool isTokenKey(const QString &key)
{
    return key == QLatin1String(kTokenKey);
}

} // namespace

Preferences::Preferences(QString path, TokenProtector *protector)
    : m_ini(std::make_unique<QSettings>(path, QSettings::IniFormat)), m_protector(protector)
{
    if (m_ini->status() != QSettings::NoError)
        qCWarning(lcPrefs).noquote() << "could not read" << path << "; starting from what could be read";
}

QCoro::Task<std::unique_ptr<Preferences>> Preferences::load(QString configDir, TokenProtector *protector)
{
    const QString dir = configDir.isEmpty() ? Settings::configDir() : configDir;
    if (!QDir().mkpath(dir))
        qCWarning(lcPrefs).noquote() << "could not create the folder" << dir;
    if (protector)
        co_await protector->prepare();
    co_return std::unique_ptr<Preferences>(
        new Preferences(QDir(dir).filePath(QLatin1String(kFileName)), protector));
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant value = m_ini->value(key);
    if (!value.isValid())
        return std::nullopt;
    const QString stored = value.toString();
    if (isTokenKey(key) && m_protector) {
        if (auto plain = m_protector->unprotect(stored))
            return plain;
    }
    // A token that cannot be opened (one stored in the clear by an older version) is read unchanged.
    return stored;
}

QCoro::Task<> Preferences::setString(QString key, QString value)
{
    reopenAfterError();
    if (isTokenKey(key)) {
        std::optional<QString> sealed;
        if (m_protector)
            sealed = m_protector->protect(value);
        if (!sealed) {
            // Never in the clear: without a key the token lives for this session only, and an older
            // stored token is dropped so that it cannot come back in place of the new one.
            qCWarning(lcPrefs) << "the login token cannot be protected; it is not stored";
            m_ini->remove(key);
            syncToDisk(key, "remove");
            co_return;
        }
        m_ini->setValue(key, *sealed);
    } else {
        m_ini->setValue(key, value);
    }
    syncToDisk(key, "write");
    co_return;
}

QCoro::Task<> Preferences::remove(QString key)
{
    reopenAfterError();
    m_ini->remove(key);
    syncToDisk(key, "remove");
    co_return;
}

QCoro::Task<> Preferences::clear()
{
    reopenAfterError();
    m_ini->clear();
    syncToDisk(QString(), "clear");
    co_return;
}

QString Preferences::filePath() const
{
    return m_ini->fileName();
}

void Preferences::reopenAfterError()
{
    // QSettings keeps reporting its first error for good. A fresh QSettings on the same file shares the
    // changes that are not on disk yet and tries them again, and its status tells about this write only.
    if (m_ini->status() != QSettings::NoError)
        m_ini = std::make_unique<QSettings>(m_ini->fileName(), QSettings::IniFormat);
}

void Preferences::syncToDisk(const QString &key, const char *action)
{
    m_ini->sync();
    if (m_ini->status() == QSettings::NoError)
        return;
    if (key.isEmpty())
        qCWarning(lcPrefs).noquote() << "could not" << action << "the preferences in" << m_ini->fileName()
                                     << "status" << m_ini->status();
    else
        qCWarning(lcPrefs).noquote() << "could not" << action << "the preference" << key << "in"
                                     << m_ini->fileName() << "status" << m_ini->status();
}

std::optional<QString> prefGet(const QString &key)
{
    if (Preferences *prefs = globals().prefs)
        return prefs->getString(key);
    return std::nullopt;
}

QCoro::Task<> prefSet(QString key, QString value)
{
    if (Preferences *prefs = globals().prefs)
        co_await prefs->setString(std::move(key), std::move(value));
}

QCoro::Task<> prefRemove(QString key)
{
    if (Preferences *prefs = globals().prefs)
        co_await prefs->remove(std::move(key));
}

QCoro::Task<> prefClear()
{
    if (Preferences *prefs = globals().prefs)
        co_await prefs->clear();
}
