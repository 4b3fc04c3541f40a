#pragma once

#include "core/StateFields.h"
#include "core/TextHolder.h"
#include "scheduler/RelayRecord.h"

#include <optional>
#include <QList>
#include <QSharedPointer>
#include <QTime>
#include <QtQml/qqmlregistration.h>

// One relay's schedule as the scheduler page edits it: the record shared between the router's
// `relaySchedules` and the page, changed in place. The duration texts live in text holders that the
// page's fields are bound to, so typing changes the record.
class RelayData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the schedule exchange")

    LV_FIELD(qint64, relayId, RelayId, 0)
    LV_FIELD(QString, relayName, RelayName)
    LV_FIELD(bool, timerEnabled, TimerEnabled, false)
    // Seven day flags, index 0 = Sunday.
    LV_FIELD(QList<bool>, selectedDays, SelectedDays)
    // Invalid (missing) until set; the page makes a missing time 00:00 when it opens.
    LV_FIELD(QTime, startTimeOfDay, StartTimeOfDay)
    LV_FIELD(QTime, endTimeOfDay, EndTimeOfDay)
    // The times as the page shows them (English, United States: "8:05 AM").
    Q_PROPERTY(QString startTimeShown READ startTimeShown NOTIFY startTimeOfDayChanged)
    Q_PROPERTY(QString endTimeShown READ endTimeShown NOTIFY endTimeOfDayChanged)
    LV_FIELD(TextHolder *, onDurationInput, OnDurationInput, new TextHolder({}, this))
    LV_FIELD(TextHolder *, offDurationInput, OffDurationInput, new TextHolder({}, this))

public:
    explicit RelayData(const RelayRecord &record = {}, QObject *parent = nullptr);

    // The start and end time as the save check set them ("HH:MM:00"); nothing until then.
    std::optional<QString> startTimeText;
    std::optional<QString> endTimeText;

    QString startTimeShown() const { return timeShown(startTimeOfDay()); }
    QString endTimeShown() const { return timeShown(endTimeOfDay()); }
    static QString timeShown(QTime time);

    // The record's values now.
    RelayRecord record() const;
};

using RelayDataPtr = QSharedPointer<RelayData>;
using RelayList = QList<RelayDataPtr>;

// New records from values, owned by the list (the page and the page frame share them).
RelayList makeRelayList(const RelayRecords &records);
