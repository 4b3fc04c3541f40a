#pragma once

#include <QCoroTask>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

class TokenProtector;

// The preferences store: text values in preferences.ini beside settings.ini. "AppToken" is kept in
// protected form; every other key is plain text. A write, removal or clearing is on disk before the
// awaiting step continues.
class Preferences
{
public:
    // Opens the store in `configDir`; the protector seals and opens "AppToken" (not owned).
    static QCoro::Task<std::unique_ptr<Preferences>> load(QString configDir, TokenProtector *protector);

    std::optional<QString> getString(const QString &key) const;
    QCoro::Task<> setString(QString key, QString value);
    QCoro::Task<> remove(QString key);
    QCoro::Task<> clear();

    QString filePath() const;

private:
    Preferences(QString path, TokenProtector *protector);

    std::unique_ptr<QSettings> m_ini;
    TokenProtector *m_protector;
};

// Reads and writes through the loaded store of the current globals; before it has loaded, reads find
// nothing and writes, removals and clearing are skipped silently.
std::optional<QString> prefGet(const QString &key);
QCoro::Task<> prefSet(QString key, QString value);
QCoro::Task<> prefRemove(QString key);
QCoro::Task<> prefClear();
