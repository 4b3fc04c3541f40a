#pragma once

#include <memory>
#include <optional>
#include <QCoroTask>
#include <QLoggingCategory>
#include <QHash>
#include <QSettings>
#include <QString>
#include <QThreadPool>

class TokenProtector;

Q_DECLARE_LOGGING_CATEGORY(lcPrefs)

// The preferences store: text values in preferences.ini beside settings.ini, in a folder that only its
// owner may read. "AppToken" is kept in protected form; every other key is plain text. A write, removal or clearing is on disk before the
// awaiting step continues. Large values (the last device list can be megabytes) live in files of their own
// under preferences.d/, written off the UI thread in order, so that storing them never stalls the window.
class Preferences
{
public:
    // Opens the store in `configDir` (created when missing; empty means the user's configuration folder)
    // once the protector has its key. The protector seals and opens "AppToken" (not owned); without one,
    // the token is not stored.
    static QCoro::Task<std::unique_ptr<Preferences>> load(QString configDir, TokenProtector *protector);

    std::optional<QString> getString(const QString &key) const;
    // Each is on disk before the awaiting step continues; false when the change could not be written.
    // `ownFile` keeps the value in a file of its own whatever its size, written off the UI thread.
    QCoro::Task<bool> setString(QString key, QString value, bool ownFile = false);
    QCoro::Task<bool> remove(QString key);
    QCoro::Task<bool> clear();

    QString filePath() const;

private:
    Preferences(QString path, TokenProtector *protector);
    void reopenAfterError();
    // Writes pending changes to disk; a failure is logged with the key but never the value.
    bool syncToDisk(const QString &key, const char *action);
    QString largeValuePath(const QString &key) const;
    // Writes (or, with no value, deletes) the file of a large value on the writer thread.
    QCoro::Task<bool> writeLargeValue(QString key, std::optional<QString> value);
    QCoro::Task<bool> forgetLargeValue(QString key);

    std::unique_ptr<QSettings> m_ini;
    TokenProtector *m_protector;
    QString m_largeDir;
    mutable QHash<QString, std::optional<QString>> m_large; // large values known to this store
    QThreadPool m_writer; // one thread: large values reach the disk in the order they were written

};
