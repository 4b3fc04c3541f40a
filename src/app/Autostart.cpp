#include "app/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The program as one argument of a desktop entry's Exec: always in double quotes, where '"', '`', '$'
// and '\' take a backslash; then the escapes of a string value, which turn every backslash into two
// (and a line break into "\n"); '%' is doubled, as it would start a field code.
QString execArgument(const QString &program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    QString value;
    for (const QChar c : std::as_const(quoted)) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

} // namespace

DesktopAutostart::DesktopAutostart(QString appId, QString program)
    : m_appId(std::move(appId)), m_program(std::move(program))
{
}

QString DesktopAutostart::location() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") +
           m_appId + QStringLiteral(".desktop");
}

bool DesktopAutostart::setEnabled(bool on)
{
    const QString path = location();
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    const QString program = m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Icon=%2\n"
                                         "Exec=%3\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(QCoreApplication::applicationName(), m_appId, execArgument(program));
    file.write(entry.toUtf8());
    return file.commit();
}
