// The scheduler page's state (opening, labels, the time picker, the save check) and the schedule
// exchange against a scripted cloud: what is sent, which page opens, what the user is shown.
#include "support/CloudFixture.h"
#include "support/TestApp.h"

#include "core/AppDictionary.h"
#include "core/Json.h"
#include "scheduler/ScheduleExchange.h"
#include "scheduler/SchedulerState.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Pages are tested in two ways. A SchedulerState is built directly on records made from short text
// specs, with a recorder in place of the real save. Or a Client runs ScheduleExchange against a
// ScriptedHttpServer, and Navigator catches the page it asks for. Exchange tests script the
// answers first, then build the client from the server's port, then call the exchange. The work is
// asynchronous, so each signal spy is made before the call it watches and is waited on afterwards.
// Expected messages are given as dictionary keys and looked up when the test runs.
QString text(const char *key, const char *language = "fa")
{
    return AppDictionary::get(QString::fromLatin1(key), QString::fromLatin1(language));
}

// Plays the window's navigator: keeps each page asked for, and removes a page when it asks.
class Navigator : public QObject
{
public:
    explicit Navigator(ScheduleExchange *schedule)
    {
        // Passing this as the context ends the connection with the navigator, so the lambda cannot
        // run on a destroyed list.
        connect(schedule, &ScheduleExchange::schedulerPageRequested, this, [this](SchedulerState *page) {
            pages << page;
            connect(page, &SchedulerState::closeRequested, this, [this, page] {
                ++closes;
                // The count goes up before the page is told it is closed, so whatever pageClosed()
                // sets going already sees the new value.
                page->pageClosed();
            });
        });
    }
    // Null has two meanings here: no page was asked for yet, or the latest one has been destroyed.
    SchedulerState *top() const { return pages.isEmpty() ? nullptr : pages.constLast().data(); }

    // The navigator does not own the pages. A destroyed page leaves a null entry behind, so
    // pages.isEmpty() still tells whether any page was ever requested.
    QList<QPointer<SchedulerState>> pages;
    int closes = 0;
};

// A record from "timer days start end on off": "on 1,3 08:00 09:30 15 0"; "-" for no day, "_" for an
// empty duration.
RelayRecord record(int n, const QString &fields)
{
    // Fields are read by position without a check, so a spec needs all six. Empty parts are kept,
    // so a doubled space would shift every field after it.
    const QStringList f = fields.split(u' ');
    RelayRecord r;
    // Ids count from 0 and names from 1: record 1 is "Relay1" with id 0.
    r.relayId = n - 1;
    r.relayName = QStringLiteral("Relay%1").arg(n);
    r.timerEnabled = f[0] == QLatin1String("on");
    // The parse result is dereferenced unchecked, so the day list in a spec has to be well formed,
    // such as "1,3".
    r.selectedDays = *parseDaysOfWeek(f[1] == QLatin1String("-") ? QString() : f[1]);
    // A text that does not fit HH:mm gives an invalid QTime and no error, so a mistyped spec shows
    // up only in a later comparison.
    r.startTimeOfDay = QTime::fromString(f[2], QStringLiteral("HH:mm"));
    r.endTimeOfDay = QTime::fromString(f[3], QStringLiteral("HH:mm"));
    // Durations stay text, which lets a spec carry values the save check has to refuse, such as
    // "2.5" or "x".
    r.onDuration = f[4] == QLatin1String("_") ? QString() : f[4];
    r.offDuration = f[5] == QLatin1String("_") ? QString() : f[5];
    return r;
}

RelayList relaysFrom(const QStringList &specs)
{
    RelayList list;
    // The first spec becomes Relay1. The records are released through deleteLater, so they go when
    // an event loop handles the deletion, not when the last pointer is dropped.
    for (int i = 0; i < specs.size(); ++i)
        list << RelayDataPtr(new RelayData(record(i + 1, specs[i])), &QObject::deleteLater);
    return list;
}

// What the save callback was called with.
struct SaveCalls
{
    int count = 0;
    // These pointers share the page's records, so they show the records as they are when read, not
    // as they were at the save.
    RelayList relays;
    QObject *context = nullptr;
};

// The callback keeps a reference to calls, so the SaveCalls object has to outlive every page that
// holds the callback.
SchedulerState::SaveCallback recorder(SaveCalls &calls)
{
    // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame. The
    // body never suspends, so calls is not read after the lambda could be gone; adding a co_await
    // here would change that.
    return [&calls](RelayList relays, QObject *context) -> QCoro::Task<bool> {
        ++calls.count;
        calls.relays = relays;
        calls.context = context;
        co_return true;
    };
}

QString json(const QByteArray &body)
{
    return QString::fromUtf8(body);
}

// A signed-in client showing board 7, with a navigator that pushes the scheduler page.
struct Client
{
    explicit Client(quint16 port) : app(settingsFor(port))
    {
        // The request checks expect this token: in the body of a fetch and in the header of a
        // save.
        app.ctx.session.signIn({}, QStringLiteral("tok-1"));
        app.state->show(Screen::DeviceList);
        // The board id is a number here, and the fetch is expected to send it as the text "7".
        app.state->setSelectedDeviceId(7);
    }
    ScheduleExchange *schedule() { return app.state->schedule(); }

    TestApp app;
    // Declared after app because its initializer reads app.state. Members are built in order of
    // declaration and destroyed in reverse, so the navigator also goes before the app.
    Navigator navigator{app.state->schedule()};
};

// Holds two records where a page shows three, so the third has to be filled in with a default. It
// also mixes true with 0 for TimerEnabled and null with 0 for a duration; a null duration is shown
// as "0".
const char *const kSavedData =
    R"([{"Id":10,"DeviceId":7,"Name":"Relay1","TimerEnabled":true,"DaysOfWeek":"1,3","StartTime":"08:00:00","EndTime":"09:30:00","OnDuration":15,"OffDuration":null},)"
    R"({"Id":11,"DeviceId":7,"Name":"Relay2","TimerEnabled":0,"DaysOfWeek":"","StartTime":"22:00:00","EndTime":"06:00:00","OnDuration":0,"OffDuration":0}])";

} // namespace

// A slot ending in _data fills a table, and its namesake runs once for each row. Every run builds
// its own server, client or page, so no state passes from one row to the next.
class SchedulerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openingMakesEveryRecordFit();
    void enableLabel_data();
    void enableLabel();
    void saveCheck_data();
    void saveCheck();
    void daysAndTimesNeedTheTimer();
    void timePicker();

    void fetchOpensThePage_data();
    void fetchOpensThePage();
    void fetchFails_data();
    void fetchFails();
    void fetchWithoutAnAnswer();
    void noPageToOpenOver();
    void saveStoresAndClosesAfterTheDialog();
    void failedSaveKeepsThePage_data();
    void failedSaveKeepsThePage();
    void emptyListSendsNothing();
};

// The record starts with no name, too few days, invalid times and an empty duration. Building the
// page repairs that same object in place, which is why the checks read relay and not a copy.
void SchedulerTest::openingMakesEveryRecordFit()
{
    auto relay = RelayDataPtr(new RelayData(), &QObject::deleteLater);
    relay->setRelayName(QString());
    // Two flags instead of seven: the list is replaced by seven false ones, so the two days set
    // here are not carried over.
    relay->setSelectedDays({true, true});
    relay->setStartTimeOfDay(QTime());
    relay->setEndTimeOfDay(QTime());
    relay->onDurationInput()->setText(QString());
    // A usable value, to show that opening fills in only what is empty: this stays "5" while the
    // empty on duration becomes "0".
    relay->offDurationInput()->setText(QStringLiteral("5"));
    SaveCalls calls;
    SchedulerState page({relay}, recorder(calls), QStringLiteral("en"));
    QCOMPARE(relay->relayName(), QStringLiteral("Unnamed Relay"));
    QCOMPARE(page.enableLabel(0), QStringLiteral("\u200EEnable \u2068Unnamed Relay\u2069"));
    QCOMPARE(relay->selectedDays(), QList<bool>(7, false));
    QCOMPARE(relay->startTimeOfDay(), QTime(0, 0));
    QCOMPARE(relay->endTimeOfDay(), QTime(0, 0));
    QCOMPARE(relay->startTimeShown(), QStringLiteral("12:00 AM"));
    QCOMPARE(relay->onDurationInput()->text(), QStringLiteral("0"));
    QCOMPARE(relay->offDurationInput()->text(), QStringLiteral("5"));

    // The replaced name is what a save sends.
    page.saveSettings();
    // The save goes through with no day and equal times because the check passes over records
    // whose timer is off.
    QTRY_COMPARE(calls.count, 1);
    QCOMPARE(calls.relays.first()->record().relayName, QStringLiteral("Unnamed Relay"));
    QCOMPARE(calls.context, &page);

    // In Persian.
    auto persian = RelayDataPtr(new RelayData(), &QObject::deleteLater);
    SchedulerState fa({persian}, recorder(calls), QStringLiteral("fa"));
    QCOMPARE(persian->relayName(), text("unnamedRelay"));
}

void SchedulerTest::enableLabel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    // The sentence led by its direction's mark, the name in an isolate.
    QTest::newRow("Relay2, English") << "Relay2"
                                     << "en" << QStringLiteral("\u200EEnable \u2068Relay2\u2069");
    // Only the word Relay is translated. The digit stays as it is, so Relay2 becomes کلید2.
    QTest::newRow("Relay2, Persian") << "Relay2"
                                     << "fa" << QStringLiteral("\u200Fفعال کردن \u2068کلید2\u2069");
    QTest::newRow("every Relay translated") << "RelayRelay"
                                            << "fa" << QStringLiteral("\u200Fفعال کردن \u2068کلیدکلید\u2069");
    QTest::newRow("no Relay in the name") << "Pump"
                                          << "en" << QStringLiteral("\u200EEnable \u2068Pump\u2069");
}

void SchedulerTest::enableLabel()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(QString, label);
    auto relay = RelayDataPtr(new RelayData(), &QObject::deleteLater);
    relay->setRelayName(name);
    SaveCalls calls;
    SchedulerState page({relay}, recorder(calls), language);
    QCOMPARE(page.enableLabel(0), label);
    // Day 0 is Sunday and day 6 Saturday in both languages. The temporary byte array lives until
    // the end of the full expression, and text() has made its own QString by then; keeping the
    // constData() pointer in a variable would leave it dangling.
    QCOMPARE(page.dayLabel(0), text("sunday", language.toLatin1().constData()));
    QCOMPARE(page.dayLabel(6), text("saturday", language.toLatin1().constData()));
}

void SchedulerTest::saveCheck_data()
{
    QTest::addColumn<QStringList>("relays");
    QTest::addColumn<QString>("error");        // dictionary key; "" when the records are handed on
    QTest::addColumn<QStringList>("timeTexts"); // start|end per record after the check, "-" for none

    const QString off = QStringLiteral("off - 08:00 08:00 0 0");
    // The time texts stay unset because the check writes them only for a record whose timer is on
    // and which has a day.
    QTest::newRow("all timers off, no day, equal times: saved at once")
        << QStringList{off, off, off} << "" << QStringList{"-|-", "-|-", "-|-"};
    // The day is checked before the times, so the record fails before its time texts are written.
    QTest::newRow("timer on, no day")
        << QStringList{"on - 08:00 09:00 0 0", off} << "selectAtLeastOneDayError" << QStringList{"-|-", "-|-"};
    // Equal times are refused, but both texts are already written: they are set before the times
    // are compared.
    QTest::newRow("start 08:00, end 08:00")
        << QStringList{"on 1 08:00 08:00 0 0"} << "endTimeAfterStartTimeError" << QStringList{"08:00:00|08:00:00"};
    // One minute is enough, as the end only has to be later than the start.
    QTest::newRow("start 08:00, end 08:01")
        << QStringList{"on 1 08:00 08:01 0 0"} << "" << QStringList{"08:00:00|08:01:00"};
    // Both times count as times of one day, so 06:00 is earlier than 22:00 and the range is
    // refused.
    QTest::newRow("22:00 to 06:00 runs past midnight")
        << QStringList{"on 0,6 22:00 06:00 0 0"} << "endTimeAfterStartTimeError" << QStringList{"22:00:00|06:00:00"};
    // The check stops at the first record that fails. The third has no day and would fail too, but
    // it is never reached, so its texts stay unset.
    QTest::newRow("Relay1 passes and Relay2 fails: only Relay2's error")
        << QStringList{"on 1 07:05 09:00 5 5", "on 2 10:00 10:00 0 0", "on - 10:00 11:00 0 0"}
        << "endTimeAfterStartTimeError" << QStringList{"07:05:00|09:00:00", "10:00:00|10:00:00", "-|-"};
    QTest::newRow("emptied durations pass")
        << QStringList{"on 3 08:00 09:00 _ _"} << "" << QStringList{"08:00:00|09:00:00"};
    QTest::newRow("a fetched negative on duration")
        << QStringList{"on 3 08:00 09:00 -3 0"} << "onDurationValidNumberError" << QStringList{"08:00:00|09:00:00"};
    QTest::newRow("a fetched fraction as off duration")
        << QStringList{"on 3 08:00 09:00 1 2.5"} << "offDurationValidNumberError" << QStringList{"08:00:00|09:00:00"};
    QTest::newRow("the on duration is checked first")
        << QStringList{"on 3 08:00 09:00 x y"} << "onDurationValidNumberError" << QStringList{"08:00:00|09:00:00"};
    // The end is before the start and both durations are bad, yet the record is handed on because
    // its timer is off.
    QTest::newRow("a timer that is off is not checked")
        << QStringList{"off - 09:00 08:00 -3 x"} << "" << QStringList{"-|-"};
}

void SchedulerTest::saveCheck()
{
    QFETCH(QStringList, relays);
    QFETCH(QString, error);
    QFETCH(QStringList, timeTexts);
    SaveCalls calls;
    // The page works on these same objects, so the time texts written by the check can be read
    // back from this list.
    const RelayList list = relaysFrom(relays);
    SchedulerState page(list, recorder(calls), QStringLiteral("en"));
    QSignalSpy save(&page, &SchedulerState::saveSettingsFinished);
    page.saveSettings();
    QVERIFY(waitFor(save));

    // A failed check must not reach the callback at all, so the count stays 0.
    QCOMPARE(calls.count, error.isEmpty() ? 1 : 0);
    QCOMPARE(page.errorShown(), !error.isEmpty());
    QCOMPARE(page.errorMessage(), error.isEmpty() ? QString() : text(error.toLatin1().constData(), "en"));
    QStringList texts;
    for (const RelayDataPtr &r : list)
        texts << r->startTimeText.value_or(QStringLiteral("-")) + QLatin1Char('|') + r->endTimeText.value_or(QStringLiteral("-"));
    QCOMPARE(texts, timeTexts);
    if (!error.isEmpty()) {
        QVERIFY(!page.isClosed());
        // Closing the error only hides the message; the page was still open just before.
        page.closeError();
        QVERIFY(!page.errorShown());
    }
}

// With the timer off a day button or a time field does nothing; the switch turns it on.
void SchedulerTest::daysAndTimesNeedTheTimer()
{
    SaveCalls calls;
    const RelayList list = relaysFrom({"off 1 08:00 09:00 0 0"});
    SchedulerState page(list, recorder(calls), QStringLiteral("fa"));
    QSignalSpy requests(&page, &SchedulerState::timePickerRequested);

    page.toggleDay(0, 2);
    QCOMPARE(daysOfWeekText(list[0]->selectedDays()), QStringLiteral("1"));
    QSignalSpy pick(&page, &SchedulerState::selectTimeFinished);
    page.selectTime(0, true);
    // Looked at without waiting: with the timer off the selection ends inside the call itself, and
    // no picker is requested.
    QVERIFY(!pick.isEmpty());
    QCOMPARE(requests.count(), 0);

    page.setTimerEnabled(0, true);
    page.toggleDay(0, 2);
    // Day 2 was added by the line before and day 1 is removed here, so "1" becomes "1,2" and then
    // "2".
    page.toggleDay(0, 1);
    QCOMPARE(daysOfWeekText(list[0]->selectedDays()), QStringLiteral("2"));

    // Off again: the values stay.
    page.setTimerEnabled(0, false);
    QCOMPARE(daysOfWeekText(list[0]->selectedDays()), QStringLiteral("2"));
    QCOMPARE(list[0]->startTimeOfDay(), QTime(8, 0));
}

// The picker opens with the field's time; a picked time replaces it, a dismissed picker changes nothing.
void SchedulerTest::timePicker()
{
    SaveCalls calls;
    const RelayList list = relaysFrom({"on 1 07:05 21:40 0 0"});
    SchedulerState page(list, recorder(calls), QStringLiteral("fa"));
    QSignalSpy requests(&page, &SchedulerState::timePickerRequested);

    QSignalSpy pick(&page, &SchedulerState::selectTimeFinished);
    page.selectTime(0, true);
    QCOMPARE(requests.count(), 1);
    // The signal carries the hour and then the minute, so 07:05 arrives as 7 and 5.
    QCOMPARE(requests.at(0).at(0).toInt(), 7);
    QCOMPARE(requests.at(0).at(1).toInt(), 5);
    QVERIFY(page.timePickerOpen());
    // This is what lets the waiting selectTime() go on; it stores the time and finishes only after
    // the picker has answered.
    page.timePicked(21, 30);
    QVERIFY(waitFor(pick));
    QVERIFY(!page.timePickerOpen());
    QCOMPARE(list[0]->startTimeOfDay(), QTime(21, 30));
    QCOMPARE(list[0]->startTimeShown(), QStringLiteral("9:30 PM"));

    // A new spy for each pick, since the earlier one already holds a signal and could not show
    // that this pick has ended.
    QSignalSpy end(&page, &SchedulerState::selectTimeFinished);
    page.selectTime(0, false);
    QCOMPARE(requests.at(1).at(0).toInt(), 21);
    QCOMPARE(requests.at(1).at(1).toInt(), 40);
    page.timePickerDismissed();
    QVERIFY(waitFor(end));
    QCOMPARE(list[0]->endTimeOfDay(), QTime(21, 40));

    // A page that closes while its picker is open: nothing changes.
    QSignalSpy closing(&page, &SchedulerState::selectTimeFinished);
    page.selectTime(0, false);
    // Closing the page has to end the pending pick as well, or selectTime() would wait for an
    // answer that can no longer come.
    page.pageClosed();
    QVERIFY(waitFor(closing));
    QCOMPARE(list[0]->endTimeOfDay(), QTime(21, 40));
}

void SchedulerTest::fetchOpensThePage_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("relays"); // timer|days|start|end|on|off per record

    const QStringList defaults{"off||00:00|00:00|0|0", "off||00:00|00:00|0|0", "off||00:00|00:00|0|0"};
    QTest::newRow("[]: the three default records") << QByteArray(R"({"Success":true,"Data":[]})") << defaults;
    // A null and a missing Data both count as an empty schedule, not as a failure.
    QTest::newRow("null") << QByteArray(R"({"Success":true,"Data":null})") << defaults;
    QTest::newRow("no Data at all") << QByteArray(R"({"Success":true})") << defaults;
    // The 0 in TimerEnabled reads as off, the null duration becomes 0, and the third record is the
    // default one.
    QTest::newRow("a saved schedule, TimerEnabled true")
        << QByteArray(R"({"Success":true,"Data":)") + kSavedData + "}"
        << QStringList{"on|1,3|08:00|09:30|15|0", "off||22:00|06:00|0|0", "off||00:00|00:00|0|0"};
}

void SchedulerTest::fetchOpensThePage()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, relays);
    // Declared before the client, so it is destroyed after it and the port stays served for the
    // client's whole life.
    ScriptedHttpServer server;
    server.respond("/getscheduler", 200, answer);
    Client client(server.port());

    QSignalSpy show(client.schedule(), &ScheduleExchange::showSchedulerFinished);
    client.schedule()->showScheduler();
    QTRY_VERIFY(client.navigator.top());
    SchedulerState *page = client.navigator.top();

    // The token in the body, the board's id as text.
    QCOMPARE(server.requests().size(), 1);
    const auto &request = server.requests().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(json(request.body), QStringLiteral(R"({"Token":"tok-1","DeviceId":"7"})"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    // The two requests differ here: a fetch carries the token in its body alone, a save in a
    // header alone.
    QVERIFY(!request.hasHeader("Token"));

    QCOMPARE(page->languageCode(), QStringLiteral("fa"));
    // The page holds the exchange's own record objects, so an edit on the page changes what the
    // exchange holds.
    QCOMPARE(page->relays(), client.schedule()->relaySchedules());
    QStringList shown;
    for (const RelayDataPtr &r : page->relays()) {
        const RelayRecord v = r->record();
        shown << QStringList{v.timerEnabled ? "on" : "off", daysOfWeekText(v.selectedDays),
                             v.startTimeOfDay.toString(QStringLiteral("HH:mm")),
                             v.endTimeOfDay.toString(QStringLiteral("HH:mm")), v.onDuration, v.offDuration}
                     .join(u'|');
    }
    QCOMPARE(shown, relays);
    QVERIFY(client.app.dialogs.shown.isEmpty());

    // The fetch ends with the page.
    QVERIFY(show.isEmpty());
    // Cancel asks for closing, the navigator answers with pageClosed(), and only then does
    // showScheduler() finish.
    page->cancel();
    QVERIFY(waitFor(show));
    QCOMPARE(client.navigator.closes, 1);
    QCOMPARE(server.requests().size(), 1); // Cancel sends nothing
}

void SchedulerTest::fetchFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");

    // The body alone would open the page; the status is what fails it.
    QTest::newRow("status 500") << 500 << QByteArray(R"({"Success":true,"Data":[]})") << "connectionFailed";
    QTest::newRow("Success false") << 200 << QByteArray(R"({"Success":false,"Message":"no"})") << "connectionFailed";
    // Success has to be the JSON value true; the text "true" does not count.
    QTest::newRow("Success \"true\"") << 200 << QByteArray(R"({"Success":"true","Data":[]})") << "connectionFailed";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "connectionFailed";
    // A text in Data, even an empty one, is reported as the device being offline. Other wrong
    // shapes, such as an object, are reported as a failed connection.
    QTest::newRow("Data offline") << 200 << QByteArray(R"({"Success":true,"Data":"offline"})") << "deviceOfflineError";
    QTest::newRow("Data an empty text") << 200 << QByteArray(R"({"Success":true,"Data":""})") << "deviceOfflineError";
    QTest::newRow("Data an object") << 200 << QByteArray(R"({"Success":true,"Data":{"Name":"Relay1"}})") << "connectionFailed";
    QTest::newRow("TimerEnabled as text")
        << 200 << QByteArray(R"({"Success":true,"Data":[{"Name":"Relay1","TimerEnabled":"1"}]})") << "connectionFailed";
    // One bad field in one record fails the whole fetch; no record is repaired or left out.
    QTest::newRow("an hour out of the day")
        << 200 << QByteArray(R"({"Success":true,"Data":[{"Name":"Relay2","StartTime":"25:00:00"}]})") << "connectionFailed";
    QTest::newRow("a minute out of the hour")
        << 200 << QByteArray(R"({"Success":true,"Data":[{"Name":"Relay3","EndTime":"10:75"}]})") << "connectionFailed";
    QTest::newRow("days 1,,2")
        << 200 << QByteArray(R"({"Success":true,"Data":[{"Name":"Relay1","DaysOfWeek":"1,,2"}]})") << "connectionFailed";
}

// No page opens and the records stay as they were; the user is told why.
void SchedulerTest::fetchFails()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    server.respond("/getscheduler", status, answer);
    Client client(server.port());
    const RelayList before = relaysFrom({"on 1 08:00 09:00 1 1", "off - 08:00 09:00 1 1", "off - 08:00 09:00 1 1"});
    client.schedule()->setRelaySchedules(before);
    client.app.dialogs.queueAnswer(QStringLiteral("OK")); // the offline dialog is waited for

    QSignalSpy show(client.schedule(), &ScheduleExchange::showSchedulerFinished);
    client.schedule()->showScheduler();
    QVERIFY(waitFor(show));
    QVERIFY(client.navigator.pages.isEmpty());
    // The same record objects must still be there, so a fetch that replaced them with equal copies
    // would fail here.
    QCOMPARE(client.schedule()->relaySchedules(), before);
    QCOMPARE(client.app.dialogs.shown.size(), 1);
    QCOMPARE(client.app.dialogs.shown[0].kind, QStringLiteral("alert"));
    QCOMPARE(client.app.dialogs.shown[0].title, text("errorTitle"));
    QCOMPARE(client.app.dialogs.shown[0].message, text(message.toLatin1().constData()));
}

void SchedulerTest::fetchWithoutAnAnswer()
{
    // No answer is queued for the dialog and the call still ends: this alert is not waited for,
    // unlike the offline one.
    Client client(ScriptedHttpServer::closedPort());
    QSignalSpy show(client.schedule(), &ScheduleExchange::showSchedulerFinished);
    client.schedule()->showScheduler();
    QVERIFY(waitFor(show));
    QVERIFY(client.navigator.pages.isEmpty());
    QCOMPARE(client.app.dialogs.shown.size(), 1);
    QCOMPARE(client.app.dialogs.shown[0].message, text("connectionFailed"));
    // The overlay has to come down on the failing path too, or it would stay over the page after
    // the alert.
    QVERIFY(!client.app.ctx.loadingOverlay().isShown());
}

// Without a navigator to push the page: "connectionFailed" (not the missing navigator's own text); the
// records are already replaced.
void SchedulerTest::noPageToOpenOver()
{
    ScriptedHttpServer server;
    server.respond("/getscheduler", 200, QByteArray(R"({"Success":true,"Data":)") + kSavedData + "}");
    Client client(server.port());
    // The null arguments match every receiver and slot, so this also removes the connection
    // Navigator made when the client was built.
    QObject::disconnect(client.schedule(), &ScheduleExchange::schedulerPageRequested, nullptr, nullptr);

    QSignalSpy show(client.schedule(), &ScheduleExchange::showSchedulerFinished);
    client.schedule()->showScheduler();
    QVERIFY(waitFor(show));
    QVERIFY(client.navigator.pages.isEmpty());
    QCOMPARE(client.app.dialogs.shown.size(), 1);
    QCOMPARE(client.app.dialogs.shown[0].message, text("connectionFailed"));
    // Three although the answer held two: the list is filled up before the page is asked for.
    QCOMPARE(client.schedule()->relaySchedules().size(), 3);
    QCOMPARE(client.schedule()->relaySchedules()[0]->relayId(), 10);
}

// Save: the three records as a bare array, the token in a header; the success dialog closes first, then
// the page.
void SchedulerTest::saveStoresAndClosesAfterTheDialog()
{
    ScriptedHttpServer server;
    server.respond("/getscheduler", 200, QByteArray(R"({"Success":true,"Data":)") + kSavedData + "}");
    server.respond("/setscheduler", 200, R"({"Success":true,"Message":""})");
    Client client(server.port());
    QSignalSpy show(client.schedule(), &ScheduleExchange::showSchedulerFinished);
    client.schedule()->showScheduler();
    QTRY_VERIFY(client.navigator.top());
    SchedulerState *page = client.navigator.top();

    // Relay2 on, Friday, 06:15 to 07:00 (its times were 22:00 to 06:00); Relay1's off duration emptied.
    page->setTimerEnabled(1, true);
    page->toggleDay(1, 5);
    QSignalSpy start(page, &SchedulerState::selectTimeFinished);
    // After this pick the record runs from 06:15 to 06:00. That is allowed for the moment, as
    // times are compared only at the save.
    page->selectTime(1, true);
    page->timePicked(6, 15);
    QVERIFY(waitFor(start));
    QSignalSpy end(page, &SchedulerState::selectTimeFinished);
    page->selectTime(1, false);
    page->timePicked(7, 0);
    QVERIFY(waitFor(end));
    // An empty duration is sent as null, while a "0" is sent as the number 0, as Relay2's
    // durations show below.
    page->relays()[0]->offDurationInput()->setText(QString());
    // Relay3 stays off with its times, which are sent all the same.
    // Another board selected meanwhile does not take the records: they belong to board 7.
    client.app.state->setSelectedDeviceId(8);

    QSignalSpy save(page, &SchedulerState::saveSettingsFinished);
    page->saveSettings();
    // The fetch was the first request, so the save is the second, at index 1.
    QVERIFY(server.waitForRequests(2));
    const auto &request = server.requests().at(1);
    QCOMPARE(request.path(), QByteArray("/setscheduler"));
    // Relay3 came from no answer: its Id 2 is its place in the list counted from 0, and it still
    // gets the DeviceId of board 7. Times are sent with seconds.
    QCOMPARE(json(request.body),
             QStringLiteral(
                 R"([{"Id":10,"DeviceId":7,"Name":"Relay1","TimerEnabled":true,"DaysOfWeek":"1,3","StartTime":"08:00:00","EndTime":"09:30:00","OnDuration":15,"OffDuration":null},)"
                 R"({"Id":11,"DeviceId":7,"Name":"Relay2","TimerEnabled":true,"DaysOfWeek":"5","StartTime":"06:15:00","EndTime":"07:00:00","OnDuration":0,"OffDuration":0},)"
                 R"({"Id":2,"DeviceId":7,"Name":"Relay3","TimerEnabled":false,"DaysOfWeek":"","StartTime":"00:00:00","EndTime":"00:00:00","OnDuration":0,"OffDuration":0}])"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    QCOMPARE(request.header("Token"), QByteArray("tok-1"));

    // The success dialog is open and the page still is.
    QTRY_COMPARE(client.app.dialogs.shown.size(), 1);
    QCOMPARE(client.app.dialogs.shown[0].title, text("successTitle"));
    QCOMPARE(client.app.dialogs.shown[0].message, text("settingsUpdateSuccess"));
    // Gives the event loop time to run, so a page that closed without waiting for the dialog would
    // be caught by the next check.
    QTest::qWait(50);
    QCOMPARE(client.navigator.closes, 0);
    QVERIFY(save.isEmpty());

    client.app.dialogs.answer(QStringLiteral("OK"));
    QVERIFY(waitFor(save));
    QCOMPARE(client.navigator.closes, 1);
    // Closing the page after the save also ends the showScheduler() call that opened it.
    QVERIFY(waitFor(show));
}

void SchedulerTest::failedSaveKeepsThePage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("Success false") << 200 << QByteArray(R"({"Success":false,"Message":"refused"})");
    // The body reports success, so only the status can make this save fail.
    QTest::newRow("status 500") << 500 << QByteArray(R"({"Success":true})");
    QTest::newRow("not JSON") << 200 << QByteArray("oops");
}

void SchedulerTest::failedSaveKeepsThePage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    ScriptedHttpServer server;
    server.respond("/getscheduler", 200, R"({"Success":true,"Data":[]})");
    server.respond("/setscheduler", status, answer);
    Client client(server.port());
    QSignalSpy show(client.schedule(), &ScheduleExchange::showSchedulerFinished);
    client.schedule()->showScheduler();
    QTRY_VERIFY(client.navigator.top());
    SchedulerState *page = client.navigator.top();
    // These edits make a record that passes the check, Sunday from 00:00 to 01:00, so the save
    // reaches the server. They also give values to look for after the failure.
    page->setTimerEnabled(0, true);
    page->toggleDay(0, 0);
    QSignalSpy end(page, &SchedulerState::selectTimeFinished);
    page->selectTime(0, false);
    page->timePicked(1, 0);
    QVERIFY(waitFor(end));

    QSignalSpy save(page, &SchedulerState::saveSettingsFinished);
    page->saveSettings();
    QTRY_COMPARE(client.app.dialogs.shown.size(), 1);
    QCOMPARE(client.app.dialogs.shown[0].title, text("errorTitle"));
    QCOMPARE(client.app.dialogs.shown[0].message, text("connectionFailed"));
    // The save is still waiting for this alert, so saveSettingsFinished comes only after the
    // answer.
    client.app.dialogs.answer(QStringLiteral("OK"));
    QVERIFY(waitFor(save));

    QCOMPARE(client.navigator.closes, 0);
    QVERIFY(!page->isClosed());
    QVERIFY(page->relays()[0]->timerEnabled());
    QCOMPARE(page->relays()[0]->endTimeOfDay(), QTime(1, 0));
    // The page is still open, so the call that opened it must not have ended; cancel() below ends
    // it before the client is destroyed.
    QVERIFY(show.isEmpty());
    page->cancel();
    QVERIFY(waitFor(show));
}

void SchedulerTest::emptyListSendsNothing()
{
    // No path is scripted, since an empty list must be turned down before a request is made.
    ScriptedHttpServer server;
    Client client(server.port());
    QVERIFY(!QCoro::waitFor(client.schedule()->onSetDeviceScheduler({}, 7)));
    // The result alone would not show a request sent late, so the event loop gets time to deliver
    // one before the count is read.
    QTest::qWait(50);
    QVERIFY(server.requests().isEmpty());
    QVERIFY(client.app.dialogs.shown.isEmpty());
}

// Supplies main() with an application object, which the event loop needs. The moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
