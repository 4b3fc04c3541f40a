/*
 * Looks texts up by message id in two translators that are loaded together on first need and then
 * kept. use() installs one of them on the application, where the one-argument get() finds it; the
 * other get() asks a translator directly and leaves the installed one alone. Until use() has run,
 * neither is installed, although inUse() already answers "fa".
 */
#include "AppDictionary.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QTranslator>

namespace {

// Texts of the dictionary that no screen shows: named here so that lupdate keeps them in the .ts files.
[[maybe_unused]] const char *const kUnshownKeys[] = {
    QT_TRID_NOOP("backTooltip"),
    QT_TRID_NOOP("usernameEmpty"),
    QT_TRID_NOOP("deviceVerified"),
    QT_TRID_NOOP("selectOption"),
    QT_TRID_NOOP("pleaseSelectOption"),
    QT_TRID_NOOP("updateDevice"),
    QT_TRID_NOOP("registerSuccess"),
    QT_TRID_NOOP("disconnectedFromWifi"),
    QT_TRID_NOOP("usingPlatformNotSupported"),
    QT_TRID_NOOP("wifiSettingsSavedDisconnect"),
    QT_TRID_NOOP("wifiSettingsFailed"),
    QT_TRID_NOOP("networkWifiNotChanged"),
    QT_TRID_NOOP("deviceManager"),
    QT_TRID_NOOP("uploadSuccess"),
    QT_TRID_NOOP("uploadFailed"),
    QT_TRID_NOOP("deviceDetail"),
    QT_TRID_NOOP("platformNotSupported"),
    QT_TRID_NOOP("newDevice"),
    QT_TRID_NOOP("useOnAndroidOrIOS"),
    QT_TRID_NOOP("multipleDevicesFound"),
    QT_TRID_NOOP("deviceNotFound"),
    QT_TRID_NOOP("switch1"),
    QT_TRID_NOOP("switch2"),
    QT_TRID_NOOP("switch3"),
    QT_TRID_NOOP("startTimeEndTimeMandatoryError"),
};

struct Translators
{
    QTranslator fa;
    QTranslator en;

    Translators()
    {
        // Built into the program from src/i18n by the build (qt_add_translations); nothing is read from
        // files at run time.
        const bool loaded = fa.load(QStringLiteral(":/i18n/lumivoke_fa.qm")) &&
                            en.load(QStringLiteral(":/i18n/lumivoke_en.qm"));
        Q_ASSERT(loaded);
        // Q_ASSERT vanishes in release builds, which would leave the variable unused.
        Q_UNUSED(loaded);
    }

    QTranslator &of(const QString &lang) { return lang == QLatin1String("en") ? en : fa; }
};

QString s_inUse = QStringLiteral("fa");

Translators &translators()
{
    static Translators t;
    return t;
}

} // namespace

void AppDictionary::use(const QString &lang)
{
    Translators &t = translators();
    // Removing a translator that is not installed does nothing, and removing both keeps a repeated
    // use("en") from installing the same one twice.
    QCoreApplication::removeTranslator(&t.fa);
    QCoreApplication::removeTranslator(&t.en);
    QCoreApplication::installTranslator(&t.of(lang));
    // Stores the code that of() acted on, not the argument: use("de") records "fa".
    s_inUse = lang == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("fa");
}

QString AppDictionary::inUse()
{
    return s_inUse;
}

QString AppDictionary::get(const QString &key)
{
    return qtTrId(key.toUtf8().constData());
}

QString AppDictionary::get(const QString &key, const QString &lang)
{
    const QByteArray id = key.toUtf8();
    // Id-based texts have no context, hence the null first argument.
    const QString text = translators().of(lang).translate(nullptr, id.constData());
    return text.isNull() ? key : text;
}
