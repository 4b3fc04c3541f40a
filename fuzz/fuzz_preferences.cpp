// preferences.ini as anyone or anything may have left it: opened, then read the way the app reads it at
// start-up, the stored device list included.

#include "core/Preferences.h"
#include "link/DeviceListMessage.h"

#include <cstddef>
#include <cstdint>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "fuzz_preferences";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    app();
    // Broken files are expected here; their warnings would only slow the run down.
    QLoggingCategory::setFilterRules(QStringLiteral("lumivoke.prefs.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One folder for the whole run. QSettings keeps the files it has read in a cache by name and reads a
    // file again only when its size or time changed: every input gets a time of its own.
    static QTemporaryDir scratch;
    static QDateTime written = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
    if (!scratch.isValid())
        return 0;
    {
        QFile file(QDir(scratch.path()).filePath(QStringLiteral("preferences.ini")));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
        written = written.addSecs(1);
        if (!file.flush() || !file.setFileTime(written, QFileDevice::FileModificationTime))
            return 0;
    }
    const std::unique_ptr<Preferences> prefs = QCoro::waitFor(Preferences::load(scratch.path(), nullptr));
    // Without a protector no token can be opened, whatever the file holds.
    if (prefs->getString(QStringLiteral("AppToken")))
        __builtin_trap();
    for (const char *key : {"IsloggedIn", "AppUsername", "Email", "Mobile"})
        (void)prefs->getString(QString::fromLatin1(key));
    if (const auto devices = prefs->getString(QStringLiteral("devices"))) {
        const QByteArray utf8 = devices->toUtf8();
        (void)parseChannelMessage(std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    return 0;
}
