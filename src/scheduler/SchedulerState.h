#pragma once

#include "core/StateFields.h"
#include "scheduler/RelayData.h"

#include <functional>
#include <QCoroTask>
#include <QTime>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The scheduler page: one panel per relay record (timer switch, seven day buttons, start and end time,
// on and off durations), Save and Cancel. It edits the records in place and knows nothing of the
// network: Save checks the records and hands them to the save callback it was given, which closes the
// page itself after a successful store.
//
// While a save runs, `running` is true: Save is disabled and a second press stores nothing.
//
// The page is pushed over the page frame by the schedule exchange. It asks its navigator to remove it
// with closeRequested(), and the navigator tells it with pageClosed() that it is gone. The time picker
// is asked for with timePickerRequested() and answers with timePicked() or timePickerDismissed().
class SchedulerState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the schedule exchange")

    // The records, one panel each, in list order (RelayData objects).
    Q_PROPERTY(QVariantList relays READ relayObjects CONSTANT)
    Q_PROPERTY(QString languageCode READ languageCode CONSTANT)
    Q_PROPERTY(bool rightToLeft READ rightToLeft CONSTANT)

    // The page's own error dialog.
    LV_FIELD(bool, errorShown, ErrorShown, false)
    LV_FIELD(QString, errorMessage, ErrorMessage)
    // The time picker: open, and the time it opened with.
    LV_FIELD(bool, timePickerOpen, TimePickerOpen, false)
    LV_FIELD(int, pickerHour, PickerHour, 0)
    LV_FIELD(int, pickerMinute, PickerMinute, 0)

public:
    // Called with the records and the page (its context) when the check has passed; true when stored.
    using SaveCallback = std::function<QCoro::Task<bool>(RelayList relays, QObject *pageContext)>;

    SchedulerState(RelayList relays, SaveCallback onSave, QString languageCode, QObject *parent = nullptr);

    const RelayList &relays() const { return m_relays; }
    QVariantList relayObjects() const;
    QString languageCode() const { return m_languageCode; }
    bool rightToLeft() const { return m_languageCode != QLatin1String("en"); }

    // Dictionary text in the page's language (the one in use when the page opened; its QML takes the
    // one in use, which is the same: the language cannot be switched while the page is open).
    QString text(const QString &key) const;
    // "Enable {name}" with the record's name (every "Relay" in it translated) held apart from the sentence,
    // which reads in the page's direction.
    Q_INVOKABLE QString enableLabel(int index) const;
    // The label of a day button, 0 = Sunday.
    Q_INVOKABLE QString dayLabel(int day) const;
    // What a duration field keeps of what was typed or pasted: its digits.
    Q_INVOKABLE static QString digitsOnly(const QString &text);

    // Makes every record fit the page: a name, seven day flags, both times, both durations.
    void validateAndOverrideData(const RelayList &relays);

    // The panel controls. Each does nothing while the record's timer is off (the switch excepted).
    Q_INVOKABLE void setTimerEnabled(int index, bool on);
    Q_INVOKABLE void toggleDay(int index, int day);
    // Opens the time picker with the record's start (or end) time; a picked time replaces it, a dismissed
    // picker changes nothing. selectTimeFinished() once the picker has answered.
    Q_INVOKABLE void selectTime(int index, bool start);
    Q_INVOKABLE void timePicked(int hour, int minute);
    Q_INVOKABLE void timePickerDismissed();

    // Save: checks the records whose timer is on and, when all pass, calls the save callback;
    // saveSettingsFinished() when it has ended.
    Q_INVOKABLE void saveSettings();
    Q_INVOKABLE void closeError();

    // Cancel, the back arrow and the back keys: the page closes without a check or a request.
    Q_INVOKABLE void cancel() { close(); }
    // Asks the navigator to remove the page (once).
    void close();
    // The navigator removed the page.
    Q_INVOKABLE void pageClosed();
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    void timePickerRequested(int hour, int minute);
    void timePickerFinished(bool picked, QTime time);
    // A time field's press has ended: the time picked is in the record, or it stayed as it was.
    void selectTimeFinished();
    // A press of Save has ended: a check failed, or the save callback has answered.
    void saveSettingsFinished();
    void closeRequested();
    void closed();

private:
    RelayData *at(int index) const;
    QCoro::Task<> pickTime(int index, bool start);
    QCoro::Task<> checkAndSave();
    void showError(const QString &message);

    RelayList m_relays;
    SaveCallback m_onSave;
    QString m_languageCode;
    bool m_closeRequested = false;
    bool m_closed = false;
};
