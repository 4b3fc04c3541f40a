#pragma once

// What the preferences store's tests share: a scratch folder per case with fresh configuration folders in
// it, the store loaded and reloaded as a restarted client finds it, and what the store logs.
#include "core/AppContext.h"
#include "core/Preferences.h"
#include "core/TokenProtector.h"

#include <memory>
#include <mutex>
#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

inline const QString kToken = QStringLiteral("AppToken");

// Collects what the client logs under "lumivoke.prefs" while it lives.
class PrefsLog
{
public:
    PrefsLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&PrefsLog::handle);
    }
    ~PrefsLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (!s_current)
            return;
        if (context.category && QByteArray(context.category) == "lumivoke.prefs") {
            std::lock_guard lock(s_current->m_mutex);
            s_current->m_lines << message;
        }
        if (s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline PrefsLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A device-list message of about 3 MB: the largest value the client stores.
inline QString largeDeviceList()
{
    QString json = QStringLiteral(R"({"type":"ongetswitches","data":[)");
    for (int i = 0; json.size() < 3'000'000; ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += QStringLiteral(u"{\"chipid\":\"%1\",\"name\":\"کلید\u200cهای آشپزخانه %1\","
                               u"\"relays\":[{\"n\":1,\"on\":true},{\"n\":2,\"on\":false}],"
                               u"\"note\":\"a, b; c = d\\n\\\"q\\\" \\\\ e\"}")
                    .arg(i);
    }
    json += QStringLiteral("]}");
    return json;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The text stored under `key`, as it lies in the file (no unsealing).
inline QVariant rawValue(const QString &iniPath, const QString &key)
{
    return QSettings(iniPath, QSettings::IniFormat).value(key);
}

// The scratch folder of a case (made by init(), gone at cleanup()) and the stores made in it.
class PrefsFixture : public QObject
{
protected:
    void makeScratch()
    {
        // No desktop keychain for the tests, whatever the machine has: the key file takes over.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        m_scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(m_scratch->isValid());
        m_ctx = std::make_unique<AppContext>();
    }
    void dropScratch()
    {
        m_ctx.reset();
        m_scratch.reset();
    }
    // A new, not yet existing folder inside the case's scratch folder.
    QString freshFolder()
    {
        return m_scratch->filePath(QStringLiteral("config-%1/Lumivoke").arg(++m_folders));
    }
    std::unique_ptr<Preferences> load(const QString &dir, TokenProtector *protector)
    {
        return QCoro::waitFor(Preferences::load(dir, protector));
    }
    // The store as a restarted client sees it: the file copied to a folder no store has opened yet.
    std::unique_ptr<Preferences> reloadCopy(const Preferences &prefs, TokenProtector *protector)
    {
        // Everything the store keeps in its folder: preferences.ini and the files of large values.
        const QString dir = freshFolder();
        const QDir from = QFileInfo(prefs.filePath()).dir();
        if (!QDir().mkpath(dir))
            return nullptr;
        QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = QDir(dir).filePath(from.relativeFilePath(file));
            if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
                return nullptr;
        }
        return load(dir, protector);
    }

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<AppContext> m_ctx;
    int m_folders = 0;
};
