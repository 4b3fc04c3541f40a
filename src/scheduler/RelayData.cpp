/*
 * Turns plain schedule records into objects the scheduler page can edit, and back: the constructor
 * copies a record in, record() takes a snapshot out, and makeRelayList() wraps a whole set for
 * sharing.
 */
#include "scheduler/RelayData.h"

#include <QJSEngine>
#include <QLocale>

RelayData::RelayData(const RelayRecord &record, QObject *parent) : QObject(parent)
{
    // Shared through QSharedPointer; QML must never take it over.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    setRelayId(record.relayId);
    setRelayName(record.relayName);
    setTimerEnabled(record.timerEnabled);
    setSelectedDays(record.selectedDays);
    setStartTimeOfDay(record.startTimeOfDay);
    setEndTimeOfDay(record.endTimeOfDay);
    onDurationInput()->setText(record.onDuration);
    offDurationInput()->setText(record.offDuration);
}

QString RelayData::timeShown(QTime time)
{
    // The locale is fixed so that the text does not follow the system's language: 13:05 gives
    // "1:05 PM", and an invalid time shows as midnight, "12:00 AM".
    static const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
    return usEnglish.toString(time.isValid() ? time : QTime(0, 0), QStringLiteral("h:mm AP"));
}

RelayRecord RelayData::record() const
{
    RelayRecord r;
    r.relayId = relayId();
    r.relayName = relayName();
    r.timerEnabled = timerEnabled();
    r.selectedDays = selectedDays();
    r.startTimeOfDay = startTimeOfDay();
    r.endTimeOfDay = endTimeOfDay();
    r.onDuration = onDurationInput()->text();
    r.offDuration = offDurationInput()->text();
    return r;
}

RelayList makeRelayList(const RelayRecords &records)
{
    RelayList list;
    // deleteLater leaves the deletion to the event loop, so an object whose last pointer goes
    // during one of its own signals outlives that signal.
    for (const RelayRecord &r : records)
        list << RelayDataPtr(new RelayData(r), &QObject::deleteLater);
    return list;
}
