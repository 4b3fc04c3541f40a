#include "core/Preferences.h"

#include "core/Settings.h"
#include "core/TokenProtector.h"

#include <QCoroFuture>
#include <QDir>
#include <QUrl>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcPrefs, "lumivoke.prefs")

namespace {

constexpr char kFileName[] = "preferences.ini";
constexpr char kTokenKey[] = "AppToken";
constexpr char kLargeDir[] = "preferences.d";
// Values from this size on are kept in a file of their own instead of preferences.ini.
constexpr qsizetype kLargeValueSize = 16 * 1024;

// Preferences hold e-mail, phone, board keys and network names: the folder and its files are the
// owner's only, on every platform that has file modes.
constexpr auto kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

bool makeOwnerFolder(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return false;
#ifdef Q_OS_UNIX
    QFile::setPermissions(dir, kOwnerFolder);
#endif
    return true;
}

bool isTokenKey(const QString &key)
{
    return key == QLatin1String(kTokenKey);
}

// The work of the writer thread.
QFuture<bool> startLargeValueWrite(QThreadPool *pool, QString path, QString dir, std::optional<QByteArray> utf8)
{
    return QtConcurrent::run(pool, [path, dir, utf8 = std::move(utf8)]() mutable {
        if (!utf8)
            return !QFile::exists(path) || QFile::remove(path);
        if (!makeOwnerFolder(dir))
            return false;
        // Written beside its final name and renamed over it: a crash leaves the old or the new value.
        QSaveFile file(path);
        const bool ok = file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerFile) &&
                        file.write(*utf8) == utf8->size() && file.commit();
        utf8.reset(); // not held until the future is read
        return ok;
    });
}

QFuture<std::optional<QByteArray>> startLargeValueRead(QThreadPool *pool, QString path)
{
    return QtConcurrent::run(pool, [path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    });
}

QFuture<bool> startRemoveFolder(QThreadPool *pool, QString dir)
{
    return QtConcurrent::run(pool, [dir]() { return QDir(dir).removeRecursively(); });
}

} // namespace

Preferences::Preferences(QString path, TokenProtector *protector)
    : m_ini(std::make_unique<QSettings>(path, QSettings::IniFormat)), m_protector(protector),
      m_largeDir(QFileInfo(path).dir().filePath(QLatin1String(kLargeDir)))
{
    m_writer.setMaxThreadCount(1);
    if (m_ini->status() != QSettings::NoError)
        qCWarning(lcPrefs).noquote() << "could not read" << path << "; starting from what could be read";
}

QCoro::Task<std::unique_ptr<Preferences>> Preferences::load(QString configDir, TokenProtector *protector)
{
    const QString dir = configDir.isEmpty() ? Settings::configDir() : configDir;
    if (!makeOwnerFolder(dir))
        qCWarning(lcPrefs).noquote() << "could not create the folder" << dir;
    std::unique_ptr<Preferences> prefs(new Preferences(QDir(dir).filePath(QLatin1String(kFileName)), protector));
    // Only a stored token needs the key at once. Without one the first screen does not wait for the
    // keychain's answer, and a token stored later waits for the key where it is sealed.
    if (protector && prefs->m_ini->contains(QLatin1String(kTokenKey)))
        co_await protector->prepare();
    else if (protector)
        protector->prepare();
    co_return prefs;
}

QString Preferences::largeValuePath(const QString &key) const
{
    return QDir(m_largeDir).filePath(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1String(".txt"));
}

QCoro::Task<bool> Preferences::writeLargeValue(QString key, std::optional<QByteArray> utf8)
{
    const bool removing = !utf8;
    QFuture<bool> done = startLargeValueWrite(&m_writer, largeValuePath(key), m_largeDir, std::move(utf8));
    const bool ok = co_await done;
    if (!ok)
        qCWarning(lcPrefs).noquote() << "could not" << (removing ? "remove" : "write") << "the preference" << key;
    co_return ok;
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant value = m_ini->value(key);
    if (!value.isValid()) {
        if (!m_large.value(key, true))
            return std::nullopt;
        // Read from its file once every write started before has reached it.
        m_writer.waitForDone();
        QFile file(largeValuePath(key));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    const QString stored = value.toString();
    if (isTokenKey(key)) {
        // A token that cannot be opened (sealed with a key this machine no longer has, altered, or left in
        // the clear) is no token: the user signs in again.
        if (auto plain = m_protector ? m_protector->unprotect(stored) : std::nullopt)
            return plain;
        qCWarning(lcPrefs) << "the stored login token cannot be opened; it is not used";
        return std::nullopt;
    }
    return stored;
}

QCoro::Task<bool> Preferences::setString(QString key, QString value, bool ownFile)
{
    reopenAfterError();
    if (isTokenKey(key)) {
        std::optional<QString> sealed;
        if (m_protector) {
            co_await m_protector->prepare(); // at once when the key is ready
            sealed = m_protector->protect(value);
        }
        if (!sealed) {
            // Never in the clear: without a key the token lives for this session only, and an older
            // stored token is dropped so that it cannot come back in place of the new one.
            qCWarning(lcPrefs) << "the login token cannot be protected; it is not stored";
            m_ini->remove(key);
            syncToDisk(key, "remove");
            co_return false;
        }
        m_ini->setValue(key, *sealed);
        co_return syncToDisk(key, "write");
    }
    if (ownFile || value.size() >= kLargeValueSize) {
        const bool ok = moveOutOfIni(key);
        QByteArray utf8 = value.toUtf8();
        value = QString();
        const bool written = co_await writeLargeValue(key, std::move(utf8));
        co_return ok && written;
    }
    m_ini->setValue(key, value);
    const bool ok = syncToDisk(key, "write");
    const bool forgotten = co_await forgetLargeValue(key);
    co_return ok && forgotten;
}

bool Preferences::moveOutOfIni(const QString &key)
{
    m_large.insert(key, true);
    if (!m_ini->contains(key))
        return true;
    m_ini->remove(key);
    return syncToDisk(key, "write");
}

QCoro::Task<bool> Preferences::setUtf8(QString key, QByteArray utf8)
{
    reopenAfterError();
    const bool ok = moveOutOfIni(key);
    const bool written = co_await writeLargeValue(key, std::move(utf8));
    co_return ok && written;
}

QCoro::Task<std::optional<QByteArray>> Preferences::readUtf8(QString key)
{
    const QVariant value = m_ini->value(key);
    if (value.isValid()) {
        if (isTokenKey(key))
            co_return std::nullopt; // only through getString, which opens it
        co_return value.toString().toUtf8();
    }
    if (!m_large.value(key, true))
        co_return std::nullopt;
    // On the writer thread: after every write of the value started before.
    QFuture<std::optional<QByteArray>> read = startLargeValueRead(&m_writer, largeValuePath(key));
    co_return co_await read;
}

QCoro::Task<bool> Preferences::forgetLargeValue(QString key)
{
    // The file of an earlier large value must not come back once the key holds something else.
    const bool mayExist = m_large.value(key, true);
    m_large.insert(key, false);
    if (!mayExist)
        co_return true;
    co_return co_await writeLargeValue(key, std::nullopt);
}

QCoro::Task<bool> Preferences::remove(QString key)
{
    reopenAfterError();
    m_ini->remove(key);
    const bool ok = syncToDisk(key, "remove");
    const bool forgotten = co_await forgetLargeValue(key);
    co_return ok && forgotten;
}

QCoro::Task<bool> Preferences::clear()
{
    reopenAfterError();
    m_ini->clear();
    const bool ok = syncToDisk(QString(), "clear");
    m_large.clear();
    QFuture<bool> done = startRemoveFolder(&m_writer, m_largeDir);
    const bool removed = co_await done;
    if (!removed)
        qCWarning(lcPrefs) << "could not clear the large preferences";
    co_return ok && removed;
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

bool Preferences::syncToDisk(const QString &key, const char *action)
{
    // QSettings writes a new file beside the old one and renames it over it, so a crash leaves the old
    // or the new file; the new file takes the default mode, so it is made the owner's again.
    m_ini->sync();
    if (m_ini->status() == QSettings::NoError) {
#ifdef Q_OS_UNIX
        QFile::setPermissions(m_ini->fileName(), kOwnerFile);
#endif
        return true;
    }
    if (key.isEmpty())
        qCWarning(lcPrefs).noquote() << "could not" << action << "the preferences in" << m_ini->fileName()
                                     << "status" << m_ini->status();
    else
        qCWarning(lcPrefs).noquote() << "could not" << action << "the preference" << key << "in"
                                     << m_ini->fileName() << "status" << m_ini->status();
    return false;
}
