#pragma once

// One relay's daily schedule as plain values, and its JSON form: the objects that the cloud's
// "getscheduler" answers with (inside "Data") and that "setscheduler" stores. Reading and writing are
// held against each other: what the writer sends, the reader takes back as the same schedule.
//
// Qt Core and Boost.JSON only, so that the reader can be fuzzed on its own.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <QList>
#include <QString>
#include <QTime>
#include <array>
#include <optional>

struct RelayRecord
{
    // The record's id as the cloud gave it; 0, 1, 2 for the first, second, third relay when it gave none.
    qint64 relayId = 0;
    QString relayName;
    bool timerEnabled = false;
    // Index 0 = Sunday ... 6 = Saturday.
    QList<bool> selectedDays = QList<bool>(7, false);
    QTime startTimeOfDay{0, 0};
    QTime endTimeOfDay{0, 0};
    // The texts of the "on" and "off" duration fields, in minutes.
    QString onDuration = QStringLiteral("0");
    QString offDuration = QStringLiteral("0");

    bool operator==(const RelayRecord &) const = default;
};

// The three relays of a board, Relay1 first.
using RelayRecords = std::array<RelayRecord, 3>;

// Builds the three records from the "Data" of a "getscheduler" answer: a list of objects (null counts as
// an empty list). For relay n the first object whose "Name" is "Relay<n>" is read; without one the relay
// gets the defaults (id n - 1, timer off, no day, 00:00 to 00:00, durations "0"). Objects with other names
// are ignored. Nothing, with the reason in *error, when "data" is neither a list nor null, an element is
// not an object, a key of a read object holds a value of another JSON type than its own, or a time or
// day list cannot be read (see parseTimeOfDay, parseDaysOfWeek). "TimerEnabled" is on for the number 1
// and for true.
std::optional<RelayRecords> readRelaySchedules(const boost::json::value &data, QString *error = nullptr);

// Day numbers separated by "," ("1,3,5": Monday, Wednesday, Friday); "" gives no day. Numbers outside 0
// to 6 are ignored; nothing when a part is not a whole number ("1,,2", "1,2,", "a").
std::optional<QList<bool>> parseDaysOfWeek(const QString &text);

// An hour and a minute separated by ":", further parts ignored ("7:5", "07:05", "07:05:00" all give
// 07:05). Nothing when there are fewer than two parts, when the hour or minute is not a whole number,
// or when it lies outside 0 to 23 / 0 to 59.
std::optional<QTime> parseTimeOfDay(const QString &text);

// The written forms.
// The numbers of the set flags, ascending, joined by "," ("0,2,6"); "" when none is set.
QString daysOfWeekText(const QList<bool> &days);
// "HH:MM:00".
QString timeOfDayText(QTime time);
// A duration field's text as sent: null when empty, the whole number it reads as, else 0.
boost::json::value durationJson(const QString &text);
// The saved object, keys in this order: "Id", "DeviceId" (null when there is none), "Name",
// "TimerEnabled" (a JSON boolean), "DaysOfWeek", "StartTime", "EndTime" (always the record's own times,
// whether its timer is on or off), "OnDuration", "OffDuration".
boost::json::object relayRecordJson(const RelayRecord &record, std::optional<qint64> deviceId);

// Whether a duration text passes the save check: empty, or decimal digits only.
bool isDurationText(const QString &text);
// The decimal digits 0-9 of the text, in order; everything else dropped ("1a2" gives "12").
QString digitsOnly(const QString &text);
