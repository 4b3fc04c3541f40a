/*
 * Edits the relay records in place, so whoever shares them sees the changes even without a save.
 * Construction first fills in what the records lack. The two long actions are coroutines:
 * pickTime() asks for a picker and waits for timePickerFinished(), which timePicked() or
 * timePickerDismissed() emits, and checkAndSave() tests the records before it awaits the save
 * callback. Closing takes two steps: close() only asks for the removal, and pageClosed() confirms
 * it, ends an open picker and emits closed().
 */
#include "scheduler/SchedulerState.h"

#include "core/AppDictionary.h"
#include "core/DisplayText.h"

#include <QCoroSignal>
#include <QJSEngine>
#include <QLocale>
#include <QPointer>

SchedulerState::SchedulerState(RelayList relays, SaveCallback onSave, QString languageCode,
                                           QObject *parent)
    : ScreenState(parent), m_relays(std::move(relays)), m_onSave(std::move(onSave)),
      m_languageCode(std::move(languageCode))
{
    // The creator holds this object in a shared pointer, so the QML engine must not
    // garbage-collect it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // Once, before the page is first shown.
    validateAndOverrideData(m_relays);
}

QVariantList SchedulerState::relayObjects() const
{
    QVariantList list;
    for (const RelayDataPtr &relay : m_relays)
        list << QVariant::fromValue(relay.get());
    return list;
}

QString SchedulerState::text(const QString &key) const
{
    return AppDictionary::get(key, m_languageCode);
}

QString SchedulerState::enableLabel(int index) const
{
    const RelayData *relay = at(index);
    if (!relay)
        return {};
    // A copy, so the translated word never gets into the record; in "Relay1" only "Relay" is
    // replaced and the 1 stays.
    QString name = relay->relayName();
    name.replace(QStringLiteral("Relay"), text(QT_TRID_NOOP("Relay")));
    return filledIn(text(QT_TRID_NOOP("enableRelay")), u"{name}", name, m_languageCode);
}

QString SchedulerState::dayLabel(int day) const
{
    static const char *const keys[] = {
        QT_TRID_NOOP("sunday"),   QT_TRID_NOOP("monday"), QT_TRID_NOOP("tuesday"), QT_TRID_NOOP("wednesday"),
        QT_TRID_NOOP("thursday"), QT_TRID_NOOP("friday"), QT_TRID_NOOP("saturday")};
    if (day < 0 || day > 6)
        return {};
    return text(QString::fromLatin1(keys[day]));
}

QString SchedulerState::digitsOnly(const QString &text)
{
    // The leading :: picks the free function; without it the method would call itself.
    return ::digitsOnly(text);
}

void SchedulerState::validateAndOverrideData(const RelayList &relays)
{
    for (const RelayDataPtr &relay : relays) {
        if (relay->relayName().isEmpty())
            relay->setRelayName(text(QT_TRID_NOOP("unnamedRelay")));
        // A list of another length is replaced whole by seven unset days, so its flags are lost.
        if (relay->selectedDays().size() != 7)
            relay->setSelectedDays(QList<bool>(7, false));
        if (!relay->startTimeOfDay().isValid())
            relay->setStartTimeOfDay(QTime(0, 0));
        if (!relay->endTimeOfDay().isValid())
            relay->setEndTimeOfDay(QTime(0, 0));
        if (relay->onDurationInput()->text().isEmpty())
            relay->onDurationInput()->setText(text(QT_TRID_NOOP("defaultDuration")));
        if (relay->offDurationInput()->text().isEmpty())
            relay->offDurationInput()->setText(text(QT_TRID_NOOP("defaultDuration")));
    }
}

RelayData *SchedulerState::at(int index) const
{
    return index >= 0 && index < m_relays.size() ? m_relays[index].get() : nullptr;
}

void SchedulerState::setTimerEnabled(int index, bool on)
{
    if (RelayData *relay = at(index))
        relay->setTimerEnabled(on);
}

void SchedulerState::toggleDay(int index, int day)
{
    RelayData *relay = at(index);
    if (!relay || !relay->timerEnabled() || day < 0 || day >= relay->selectedDays().size())
        return;
    // The getter's list is changed as a copy and goes back through the setter.
    QList<bool> days = relay->selectedDays();
    days[day] = !days[day];
    relay->setSelectedDays(days);
}

void SchedulerState::selectTime(int index, bool start)
{
    startAction(this, pickTime(index, start), &SchedulerState::selectTimeFinished);
}

QCoro::Task<> SchedulerState::pickTime(int index, bool start)
{
    // Held for the whole wait, so that the record outlives a page closed meanwhile.
    const RelayDataPtr relay = index >= 0 && index < m_relays.size() ? m_relays[index] : RelayDataPtr();
    if (!relay || !relay->timerEnabled())
        co_return;
    // A picker still open counts as dismissed.
    if (timePickerOpen())
        timePickerDismissed();
    const QTime initial = start ? relay->startTimeOfDay() : relay->endTimeOfDay();
    // An invalid QTime gives -1 as its hour and minute, so 0 stands in for both.
    setPickerHour(initial.isValid() ? initial.hour() : 0);
    setPickerMinute(initial.isValid() ? initial.minute() : 0);
    setTimePickerOpen(true);
    Q_EMIT timePickerRequested(pickerHour(), pickerMinute());
    // The signal does not say which press it answers. An earlier picker is therefore dismissed
    // before this wait begins, or one picked time would go to both records.
    const auto [picked, time] = co_await qCoro(this, &SchedulerState::timePickerFinished);
    if (!picked || !time.isValid())
        co_return;
    if (start)
        relay->setStartTimeOfDay(time);
    else
        relay->setEndTimeOfDay(time);
}

void SchedulerState::timePicked(int hour, int minute)
{
    if (!timePickerOpen())
        return;
    // Cleared before the signal goes out, so a second answer stops at the test above.
    setTimePickerOpen(false);
    // Values out of range, such as 24 and 0, make an invalid time, which is reported as not
    // picked.
    const QTime time(hour, minute);
    Q_EMIT timePickerFinished(time.isValid(), time);
}

void SchedulerState::timePickerDismissed()
{
    if (!timePickerOpen())
        return;
    setTimePickerOpen(false);
    Q_EMIT timePickerFinished(false, QTime());
}

void SchedulerState::saveSettings()
{
    startAction(this, checkAndSave(), &SchedulerState::saveSettingsFinished);
}

QCoro::Task<> SchedulerState::checkAndSave()
{
    for (const RelayDataPtr &relay : m_relays) {
        if (!relay->timerEnabled())
            continue; // no rule applies; its texts stay as they are
        const QList<bool> days = relay->selectedDays();
        if (!days.contains(true)) {
            showError(text(QT_TRID_NOOP("selectAtLeastOneDayError")));
            co_return;
        }
        // Written before the order check, so a record that fails it has its texts already. Equal
        // times fail too: 00:00 to 00:00 is refused.
        relay->startTimeText = timeOfDayText(relay->startTimeOfDay());
        relay->endTimeText = timeOfDayText(relay->endTimeOfDay());
        // Both on the same day: the window must not run past midnight.
        if (!(relay->endTimeOfDay() > relay->startTimeOfDay())) {
            showError(text(QT_TRID_NOOP("endTimeAfterStartTimeError")));
            co_return;
        }
        // An empty field passes; "1a" does not.
        if (!isDurationText(relay->onDurationInput()->text())) {
            showError(text(QT_TRID_NOOP("onDurationValidNumberError")));
            co_return;
        }
        if (!isDurationText(relay->offDurationInput()->text())) {
            showError(text(QT_TRID_NOOP("offDurationValidNumberError")));
            co_return;
        }
    }
    // Taken after the checks, so a failed check starts no run; it is held until the callback has
    // answered.
    const auto run = startRun();
    if (!run)
        co_return;
    // The callback may close the page (and so end this object): what the call needs is copied here.
    const SaveCallback onSave = m_onSave;
    // Copies the shared pointers, not the records.
    const RelayList relays = m_relays;
    if (onSave)
        co_await onSave(relays, this);
}

void SchedulerState::showError(const QString &message)
{
    setErrorMessage(message);
    setErrorShown(true);
}

void SchedulerState::closeError()
{
    setErrorShown(false);
}

void SchedulerState::close()
{
    if (m_closeRequested || m_closed)
        return;
    m_closeRequested = true;
    Q_EMIT closeRequested();
}

void SchedulerState::pageClosed()
{
    if (m_closed)
        return;
    // Set before closed() is emitted: the exchange tests isClosed() before it waits, so a page
    // removed by then is not waited for.
    m_closed = true;
    if (timePickerOpen())
        timePickerDismissed();
    Q_EMIT closed();
}
