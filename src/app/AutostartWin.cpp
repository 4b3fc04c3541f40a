/*
 * Makes Windows start the program at sign-in through a value in the current user's Run key.
 * setEnabled and location both name that value after the application, so the application name must
 * stay the same between calls, or an earlier entry is no longer found.
 */
#include "app/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {

const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

} // namespace

DesktopAutostart::DesktopAutostart(QString appId, QString program)
    : m_appId(std::move(appId)), m_program(std::move(program))
{
}

QString DesktopAutostart::location() const
{
    return kRunKey + u'\\' + QCoreApplication::applicationName();
}

bool DesktopAutostart::setEnabled(bool on)
{
    QSettings run(kRunKey, QSettings::NativeFormat);
    const QString name = QCoreApplication::applicationName();
    if (on) {
        // Quoted: the path may hold spaces ("C:\Users\A B\AppData\Local\Programs\Lumivoke\lumivoke.exe").
        const QString program = m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
        run.setValue(name, QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(program)));
    } else {
        run.remove(name);
    }
    // Writes the change out now, so that the status below covers it.
    run.sync();
    return run.status() == QSettings::NoError;
}
