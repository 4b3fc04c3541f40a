#pragma once

#include <optional>
#include <QString>

// A board's time zone as the user reads and types it: a sign, hours and ":" with two digits of minutes
// ("+03:30", "-04:00"); the cloud keeps it as a signed offset in seconds.

// "+03:30" for 12600, "-00:30" for -1800; leftover seconds are dropped.
QString secondsToTimezone(qint64 seconds);
// The seconds of a text of the form [+|-]H[H]:MM (minutes not limited to 59); nothing for any other text.
std::optional<qint64> timezoneToSeconds(const QString &text);
