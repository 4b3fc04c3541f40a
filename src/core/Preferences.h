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
    // The same for a value given as UTF-8 and kept in a file of its own (the last device list): the text
    // is never converted or held by the store.
    QCoro::Task<bool> setUtf8(QString key, QByteArray utf8);
    // A value as UTF-8, read off the UI thread after every write started before it.
    QCoro::Task<std::optional<QByteArray>> readUtf8(QString key);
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
    QCoro::Task<bool> writeLargeValue(QString key, std::optional<QByteArray> utf8);
    // Takes the key out of preferences.ini before its value goes to a file of its own.
    bool moveOutOfIni(const QString &key);
    QCoro::Task<bool> forgetLargeValue(QString key);

    std::unique_ptr<QSettings> m_ini;
    TokenProtector *m_protector;
    QString m_largeDir;
    // Keys of large values known to this store, and whether a file of theirs may exist. The values
    // themselves are not held: a device list can be tens of megabytes.
    QHash<QString, bool> m_large;
    mutable QThreadPool m_writer; // one thread: large values reach the disk in the order they were written

};
