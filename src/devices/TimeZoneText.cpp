/*
 * Converts a time zone offset between signed seconds and text of sign, hours and minutes.
 */
#include "devices/TimeZoneText.h"

#include <QRegularExpression>

QString secondsToTimezone(qint64 seconds)
{
    // Hours and minutes come from the magnitude, so -1800 gives 0 and 30 and the minus is written
    // apart.
    const qint64 a = seconds < 0 ? -seconds : seconds;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 3600, 2, 10, QLatin1Char('0'))
        .arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> timezoneToSeconds(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([+-])?([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 seconds = m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60;
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}
