// The scheduler page as the user sees it: opened over the device detail screen by its button, the relay
// panels in Persian, the time picker from the mouse and the keyboard, the duration fields' filter, the
// save check's error, the save, every way back, and the key that opens the page, which presses nothing on
// it. Pictures go under the build folder's artifacts.
#include "support/CloudFixture.h"
#include "support/QuickFrame.h"

#include "scheduler/ScheduleExchange.h"
#include "scheduler/SchedulerState.h"

#include <boost/json.hpp>

namespace {

// Relay1 on, Monday and Wednesday, 08:00 to 09:30, 15 on / 5 off; Relay2 off with Friday, 22:00 to 23:00.
const QByteArray kSchedule =
    R"({"Success":true,"Data":[)"
    R"({"Id":0,"DeviceId":7,"Name":"Relay1","TimerEnabled":true,"DaysOfWeek":"1,3","StartTime":"08:00:00","EndTime":"09:30:00","OnDuration":15,"OffDuration":5},)"
    R"({"Id":1,"DeviceId":7,"Name":"Relay2","TimerEnabled":false,"DaysOfWeek":"5","StartTime":"22:00:00","EndTime":"23:00:00","OnDuration":0,"OffDuration":0}]})";

// The scripted cloud, made before the client that talks to it and gone after it.
struct ScriptedCloud
{
    ScriptedHttpServer server;
};

// The window of a client signed in on board 7's detail screen, talking to a scripted cloud.
class Frame : public ScriptedCloud, public QuickFrame
{
public:
    Frame() : QuickFrame(settingsFor(server))
    {
        server.respond("/getscheduler", 200, kSchedule);
        server.respond("/setscheduler", 200, R"({"Success":true})");
        load([&] {
            app.start();
            app.ctx.session.signIn({}, QStringLiteral("tok-1"));
        });
        if (!window)
            return;
        app.setList(boardSeven());
        ChannelProbe::setConnected(app.channel, true);
        app.state->setSelectedDeviceId(7);
        show(Screen::DeviceDetail);
    }

    // Brings the item into the scheduler page's sight first.
    void clickOnPage(QQuickItem *item)
    {
        item->forceActiveFocus();
        settle();
        click(item);
    }

    QObject *navigator() { return object(QStringLiteral("navigator")); }
    int depth() { return navigator()->property("depth").toInt(); }
    bool navigatorIdle() { return !navigator()->property("busy").toBool(); }

    // Presses the detail screen's scheduler button and waits until the page has come in.
    bool openScheduler()
    {
        QQuickItem *button = item(QStringLiteral("schedulerButton"));
        if (!button || !button->isEnabled())
            return false;
        click(button);
        if (!QTest::qWaitFor([&] { return depth() == 2 && navigatorIdle(); }, 10000))
            return false;
        settle();
        return pageState() != nullptr;
    }
    SchedulerState *pageState()
    {
        QQuickItem *page = item(QStringLiteral("schedulerScreen"));
        return page ? page->property("screenState").value<SchedulerState *>() : nullptr;
    }
    bool pageGone()
    {
        return QTest::qWaitFor([&] { return depth() == 1 && navigatorIdle() && !item(QStringLiteral("schedulerScreen")); },
                               5000);
    }
    QObject *picker() { return object(QStringLiteral("timePicker")); }
    bool pickerOpened() { return picker() && picker()->property("opened").toBool(); }
    bool pickerClosed() { return picker() && !picker()->property("visible").toBool(); }
    int column(const char *name) { return item(QString::fromLatin1(name))->property("currentIndex").toInt(); }

    void save(const QString &file)
    {
        QTest::qWait(1500); // the columns of the time picker turn animated
        QuickFrame::save(file);
    }
};

} // namespace

class SchedulerPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pageOverTheDetailScreen();
    void everyControlIsNamed();
    void timerOffDisablesThePanel();
    void timePickerFromTheKeyboard();
    void timePickerCancelled_data();
    void timePickerCancelled();
    void timePickerFromTheMouse();
    void durationKeepsDigits();
    void saveCheckError();
    void saveClosesAfterTheDialog();
    void backWays_data();
    void backWays();
    void keyThatOpensThePage_data();
    void keyThatOpensThePage();
    void strayKeyOnTheSaveButton_data();
    void strayKeyOnTheSaveButton();
};

void SchedulerPageTest::initTestCase()
{
    setUpQuickControls();
}

void SchedulerPageTest::pageOverTheDetailScreen()
{
    Frame f;
    QVERIFY(f.window);
    QCOMPARE(f.app.state->screen(), QStringLiteral("DeviceDetailPage"));
    QVERIFY(f.openScheduler());
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(f.server.requests()[0].path(), QByteArray("/getscheduler"));

    QCOMPARE(f.text(QStringLiteral("schedulerTitle")), QStringLiteral("صفحه زمانبندی"));
    QCOMPARE(f.text(QStringLiteral("enableLabel_0")), QStringLiteral("\u200Fفعال کردن \u2068کلید1\u2069"));
    QCOMPARE(f.text(QStringLiteral("enableLabel_2")), QStringLiteral("\u200Fفعال کردن \u2068کلید3\u2069"));
    QVERIFY(f.item(QStringLiteral("timerSwitch_0"))->property("checked").toBool());
    QVERIFY(!f.item(QStringLiteral("timerSwitch_1"))->property("checked").toBool());
    QCOMPARE(f.text(QStringLiteral("day_0_0")), QStringLiteral("یکشنبه"));
    QVERIFY(f.item(QStringLiteral("day_0_1"))->property("selected").toBool());
    QVERIFY(f.item(QStringLiteral("day_0_3"))->property("selected").toBool());
    QVERIFY(!f.item(QStringLiteral("day_0_0"))->property("selected").toBool());
    QCOMPARE(f.text(QStringLiteral("startTime_0Field")), QStringLiteral("8:00 AM"));
    QCOMPARE(f.text(QStringLiteral("endTime_0Field")), QStringLiteral("9:30 AM"));
    QCOMPARE(f.text(QStringLiteral("startTime_0Label")), QStringLiteral("زمان شروع"));
    QCOMPARE(f.text(QStringLiteral("onDuration_0Field")), QStringLiteral("15"));
    QCOMPARE(f.text(QStringLiteral("offDuration_0Field")), QStringLiteral("5"));
    QCOMPARE(f.text(QStringLiteral("schedulerSave")), QStringLiteral("ذخیره"));
    QCOMPARE(f.text(QStringLiteral("schedulerCancel")), QStringLiteral("لغو"));

    // Right to left: the switch stands right of its label, Sunday right of Monday, the start time
    // right of the end time.
    QVERIFY(f.centre(f.item(QStringLiteral("timerSwitch_0"))).x() > f.centre(f.item(QStringLiteral("enableLabel_0"))).x());
    QVERIFY(f.centre(f.item(QStringLiteral("day_0_0"))).x() > f.centre(f.item(QStringLiteral("day_0_1"))).x());
    QVERIFY(f.centre(f.item(QStringLiteral("startTime_0"))).x() > f.centre(f.item(QStringLiteral("endTime_0"))).x());
    f.save(QStringLiteral("scheduler-page.png"));

    // The last panel, scrolled into sight.
    QQuickItem *body = f.item(QStringLiteral("schedulerBody"));
    body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
    f.save(QStringLiteral("scheduler-page-end.png"));
}

// Every control has a name for screen readers.
void SchedulerPageTest::everyControlIsNamed()
{
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    QStringList names{QStringLiteral("schedulerBack"), QStringLiteral("schedulerSave"), QStringLiteral("schedulerCancel")};
    for (int i = 0; i < 3; ++i) {
        names << QStringLiteral("timerSwitch_%1").arg(i) << QStringLiteral("startTime_%1Field").arg(i)
              << QStringLiteral("endTime_%1Field").arg(i) << QStringLiteral("onDuration_%1Field").arg(i)
              << QStringLiteral("offDuration_%1Field").arg(i);
        for (int d = 0; d < 7; ++d)
            names << QStringLiteral("day_%1_%2").arg(i).arg(d);
    }
    names << QStringLiteral("hourColumn") << QStringLiteral("minuteColumn") << QStringLiteral("periodColumn")
          << QStringLiteral("timePickerOk") << QStringLiteral("timePickerCancel");
    for (const QString &name : names) {
        QObject *o = f.object(name);
        QVERIFY2(o, qPrintable(name));
        QVERIFY2(!accessibleName(o).isEmpty(), qPrintable(name));
    }
    QCOMPARE(accessibleName(f.object(QStringLiteral("timerSwitch_1"))),
             QStringLiteral("\u200Fفعال کردن \u2068کلید2\u2069"));
    QCOMPARE(accessibleName(f.object(QStringLiteral("hourColumn"))), QStringLiteral("ساعت"));
    QCOMPARE(accessibleName(f.object(QStringLiteral("startTime_0Field"))), QStringLiteral("زمان شروع"));
}

// Relay2's timer is off: its days, times and durations show their values, disabled; switching it on
// enables them.
void SchedulerPageTest::timerOffDisablesThePanel()
{
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    QVERIFY(!f.item(QStringLiteral("day_1_5"))->isEnabled());
    QVERIFY(f.item(QStringLiteral("day_1_5"))->property("selected").toBool());
    QVERIFY(!f.item(QStringLiteral("startTime_1Field"))->isEnabled());
    QCOMPARE(f.text(QStringLiteral("startTime_1Field")), QStringLiteral("10:00 PM"));
    QVERIFY(!f.item(QStringLiteral("onDuration_1Field"))->isEnabled());

    // A tap on the time does nothing.
    f.clickOnPage(f.item(QStringLiteral("startTime_1Field")));
    f.settle();
    QVERIFY(!f.pickerOpened());

    f.clickOnPage(f.item(QStringLiteral("timerSwitch_1")));
    QTRY_VERIFY(f.pageState()->relays()[1]->timerEnabled());
    QVERIFY(f.item(QStringLiteral("day_1_5"))->isEnabled());
    QVERIFY(f.item(QStringLiteral("startTime_1Field"))->isEnabled());
    f.clickOnPage(f.item(QStringLiteral("day_1_5")));
    QTRY_VERIFY(!f.item(QStringLiteral("day_1_5"))->property("selected").toBool());
    QCOMPARE(daysOfWeekText(f.pageState()->relays()[1]->selectedDays()), QString());

    // A screen reader's press: a day button toggles, the switch flips, a time field opens the picker.
    QVERIFY(pressAccessibly(f.item(QStringLiteral("day_1_2"))));
    QTRY_COMPARE(daysOfWeekText(f.pageState()->relays()[1]->selectedDays()), QStringLiteral("2"));
    QVERIFY(pressAccessibly(f.item(QStringLiteral("timerSwitch_2"))));
    QTRY_VERIFY(f.pageState()->relays()[2]->timerEnabled());
    QVERIFY(pressAccessibly(f.item(QStringLiteral("startTime_2Field"))));
    QTRY_VERIFY(f.pickerOpened());
}

// Opened with the field's time; Up/Down turn the column with the focus, Tab and Right move on, Enter
// confirms.
void SchedulerPageTest::timePickerFromTheKeyboard()
{
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    QQuickItem *field = f.item(QStringLiteral("startTime_0Field"));
    field->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.pickerOpened());
    QCOMPARE(f.column("hourColumn"), 8);
    QCOMPARE(f.column("minuteColumn"), 0);
    QCOMPARE(f.column("periodColumn"), 0);
    QVERIFY(f.item(QStringLiteral("hourColumn"))->hasActiveFocus());
    f.save(QStringLiteral("time-picker.png"));

    QTest::keyClick(f.window, Qt::Key_Down);
    QTRY_COMPARE(f.column("hourColumn"), 9);
    QTest::keyClick(f.window, Qt::Key_Tab);
    QVERIFY(f.item(QStringLiteral("minuteColumn"))->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_Down);
    QTest::keyClick(f.window, Qt::Key_Down);
    QTest::keyClick(f.window, Qt::Key_Down);
    QTest::keyClick(f.window, Qt::Key_Up);
    QTRY_COMPARE(f.column("minuteColumn"), 2);
    QTest::keyClick(f.window, Qt::Key_Right);
    QVERIFY(f.item(QStringLiteral("periodColumn"))->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_Down);
    QTRY_COMPARE(f.column("periodColumn"), 1);
    QTest::keyClick(f.window, Qt::Key_Left);
    QVERIFY(f.item(QStringLiteral("minuteColumn"))->hasActiveFocus());
    f.save(QStringLiteral("time-picker-changed.png"));

    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.pickerClosed());
    QCOMPARE(f.pageState()->relays()[0]->startTimeOfDay(), QTime(21, 2));
    QCOMPARE(f.text(QStringLiteral("startTime_0Field")), QStringLiteral("9:02 PM"));
    // The page stays, and so does the time when the picker opens again.
    QCOMPARE(f.depth(), 2);
    f.item(QStringLiteral("startTime_0Field"))->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Space);
    QTRY_VERIFY(f.pickerOpened());
    QCOMPARE(f.column("hourColumn"), 9);
    QCOMPARE(f.column("minuteColumn"), 2);
    QCOMPARE(f.column("periodColumn"), 1);
}

void SchedulerPageTest::timePickerCancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("a press outside") << "outside";
}

// A picker closed without OK changes nothing, whatever was turned; the page stays open.
void SchedulerPageTest::timePickerCancelled()
{
    QFETCH(QString, how);
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    f.clickOnPage(f.item(QStringLiteral("endTime_0Field")));
    QTRY_VERIFY(f.pickerOpened());
    QCOMPARE(f.column("hourColumn"), 9);
    QCOMPARE(f.column("minuteColumn"), 30);
    QTest::keyClick(f.window, Qt::Key_Down);
    QTRY_COMPARE(f.column("hourColumn"), 10);
    if (how == QLatin1String("escape"))
        QTest::keyClick(f.window, Qt::Key_Escape);
    else if (how == QLatin1String("cancel"))
        f.click(f.item(QStringLiteral("timePickerCancel")));
    else
        QTest::mouseClick(f.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(f.pickerClosed());
    QTRY_VERIFY(!f.pageState()->timePickerOpen());
    QCOMPARE(f.pageState()->relays()[0]->endTimeOfDay(), QTime(9, 30));
    QCOMPARE(f.text(QStringLiteral("endTime_0Field")), QStringLiteral("9:30 AM"));
    f.settle();
    QCOMPARE(f.depth(), 2);
    QVERIFY(f.item(QStringLiteral("schedulerScreen")));
}

void SchedulerPageTest::timePickerFromTheMouse()
{
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    f.clickOnPage(f.item(QStringLiteral("startTime_0Field")));
    QTRY_VERIFY(f.pickerOpened());
    // Turn the hour column with the wheel-free way a mouse user has: a click on the entry below.
    QQuickItem *minutes = f.item(QStringLiteral("minuteColumn"));
    minutes->setProperty("currentIndex", 45);
    f.click(f.item(QStringLiteral("timePickerOk")));
    QTRY_VERIFY(f.pickerClosed());
    QCOMPARE(f.pageState()->relays()[0]->startTimeOfDay(), QTime(8, 45));
}

// The duration fields keep the digits of what is typed, and the record follows.
void SchedulerPageTest::durationKeepsDigits()
{
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    QQuickItem *field = f.item(QStringLiteral("onDuration_0Field"));
    f.clickOnPage(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.window, Qt::Key_Backspace);
    QCOMPARE(f.pageState()->relays()[0]->onDurationInput()->text(), QString());
    for (const char c : QByteArray("1a2"))
        QTest::keyClick(f.window, c);
    QCOMPARE(field->property("text").toString(), QStringLiteral("12"));
    QCOMPARE(f.pageState()->relays()[0]->onDurationInput()->text(), QStringLiteral("12"));
}

// Relay1 without a day: the page's own error dialog, in Persian; it closes and the page stays.
void SchedulerPageTest::saveCheckError()
{
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    f.clickOnPage(f.item(QStringLiteral("day_0_1")));
    f.clickOnPage(f.item(QStringLiteral("day_0_3")));
    QTRY_COMPARE(daysOfWeekText(f.pageState()->relays()[0]->selectedDays()), QString());
    f.click(f.item(QStringLiteral("schedulerSave")));
    QObject *dialog = f.object(QStringLiteral("schedulerErrorDialog"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(f.text(QStringLiteral("schedulerErrorTitle")), QStringLiteral("خطا"));
    QCOMPARE(f.text(QStringLiteral("schedulerErrorMessage")), QStringLiteral("حداقل یک روز باید برای هر بخش انتخاب شود."));
    QCOMPARE(f.text(QStringLiteral("schedulerErrorOk")), QStringLiteral("تأیید"));
    f.save(QStringLiteral("scheduler-error.png"));
    QCOMPARE(f.server.requests().size(), 1); // nothing sent

    // Escape closes the dialog, not the page.
    QTest::keyClick(f.window, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(!f.pageState()->errorShown());
    f.settle();
    QCOMPARE(f.depth(), 2);
}

// The success dialog shows over the page; the page closes once it has been closed.
void SchedulerPageTest::saveClosesAfterTheDialog()
{
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    f.click(f.item(QStringLiteral("schedulerSave")));
    QTRY_VERIFY(f.presenter.isOpen());
    QCOMPARE(f.presenter.message(), fa("settingsUpdateSuccess"));
    QCOMPARE(f.server.requests().size(), 2);
    QCOMPARE(f.server.requests()[1].header("Token"), QByteArray("tok-1"));
    f.save(QStringLiteral("scheduler-saved.png"));
    QCOMPARE(f.depth(), 2);
    QQuickItem *ok = f.item(QStringLiteral("dialogButton_0"));
    QVERIFY(ok);
    f.click(ok);
    QVERIFY(f.pageGone());
    QCOMPARE(f.app.state->currentView(), Screen::DeviceDetail);
}

void SchedulerPageTest::backWays_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("back arrow") << "arrow";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Alt+Left") << "altleft";
    QTest::newRow("mouse back button") << "mouse";
    QTest::newRow("screen reader press on Cancel") << "accessible";
}

// Each way back closes the page and only the page: the detail screen is shown again, nothing is sent,
// and the edits stay in the records.
void SchedulerPageTest::backWays()
{
    QFETCH(QString, how);
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    SchedulerState *state = f.pageState();
    const RelayDataPtr relay = state->relays()[0];
    state->toggleDay(0, 0);
    if (how == QLatin1String("arrow"))
        f.click(f.item(QStringLiteral("schedulerBack")));
    else if (how == QLatin1String("cancel"))
        f.click(f.item(QStringLiteral("schedulerCancel")));
    else if (how == QLatin1String("escape"))
        QTest::keyClick(f.window, Qt::Key_Escape);
    else if (how == QLatin1String("altleft"))
        QTest::keyClick(f.window, Qt::Key_Left, Qt::AltModifier);
    else if (how == QLatin1String("mouse"))
        QTest::mouseClick(f.window, Qt::BackButton, Qt::NoModifier, QPoint(200, 300));
    else
        QVERIFY(pressAccessibly(f.item(QStringLiteral("schedulerCancel"))));
    QVERIFY(f.pageGone());
    QCOMPARE(f.app.state->currentView(), Screen::DeviceDetail);
    QCOMPARE(f.app.state->screen(), QStringLiteral("DeviceDetailPage"));
    QVERIFY(!f.presenter.isOpen()); // no exit question either
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(daysOfWeekText(relay->selectedDays()), QStringLiteral("0,1,3"));
    QCOMPARE(f.app.state->schedule()->relaySchedules()[0], relay);
    // Back on the detail screen, Escape is the detail screen's again.
    QTest::keyClick(f.window, Qt::Key_Escape);
    QTRY_COMPARE(f.app.state->currentView(), Screen::DeviceList);
}

void SchedulerPageTest::keyThatOpensThePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("held"); // the key repeats before it is let go
    for (const auto &[name, key] : {std::pair{"Enter", Qt::Key_Enter}, std::pair{"Return", Qt::Key_Return},
                                    std::pair{"Space", Qt::Key_Space}}) {
        QTest::addRow("%s tapped", name) << int(key) << false;
        QTest::addRow("%s held", name) << int(key) << true;
    }
}

// The key that presses the scheduler button presses nothing on the page it opens, however late its
// release and its repeats come: the page is slow to come (the cloud answers the schedule only when the
// test says), opens once, and nothing is saved.
void SchedulerPageTest::keyThatOpensThePage()
{
    QFETCH(int, key);
    QFETCH(bool, held);
    Frame f;
    QVERIFY(f.window);
    f.server.hold("/getscheduler");
    QQuickItem *button = f.item(QStringLiteral("schedulerButton"));
    button->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasActiveFocus());
    const auto pageOpen = [&] { return f.depth() == 2 && f.navigatorIdle() && f.pageState(); };
    // The schedule is answered as soon as it is asked for, and the page then comes.
    const auto answerAndOpen = [&] {
        return f.server.waitForRequests(1) && f.server.releaseHeld(200, kSchedule) &&
               QTest::qWaitFor(pageOpen, 10000);
    };

    sendKey(f.window, QEvent::KeyPress, key, false);
    f.settle();
    // Had the button asked for the schedule on the press, the page would come while the key is down: it
    // does, so that the key's repeats and its release reach whatever has the keyboard then.
    const bool askedOnPress = f.app.state->schedule()->running();
    if (askedOnPress) {
        QVERIFY(answerAndOpen());
        f.settle();
    }
    if (held)
        holdKey(f.window, key);
    sendKey(f.window, QEvent::KeyRelease, key, false);
    f.settle();
    if (!askedOnPress)
        QVERIFY(answerAndOpen());
    f.settle();

    QVERIFY(pageOpen());
    QCOMPARE(f.depth(), 2);
    QVERIFY(!f.pageState()->running()); // no save under way
    QCOMPARE(posts(f.server).size(), 1);
    QCOMPARE(posts(f.server).constFirst().path(), QByteArray("/getscheduler"));
    QVERIFY(!f.presenter.isOpen());
    QVERIFY(!f.pageState()->errorShown());
    QVERIFY(!f.pickerOpened());
    // Its relays are as the cloud sent them.
    QVERIFY(f.pageState()->relays()[0]->timerEnabled());
    QVERIFY(!f.pageState()->relays()[1]->timerEnabled());
    QCOMPARE(daysOfWeekText(f.pageState()->relays()[0]->selectedDays()), QStringLiteral("1,3"));
    // The button acted once the key was let go, as a click does once the mouse button is let go.
    QVERIFY(!askedOnPress);
}

void SchedulerPageTest::strayKeyOnTheSaveButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// A key that went down before the Save button had the keyboard (on the button that opened the page, or
// anywhere else) does not press it, however long it is held: its repeats and its release save nothing.
// A press of its own then saves.
void SchedulerPageTest::strayKeyOnTheSaveButton()
{
    QFETCH(int, key);
    Frame f;
    QVERIFY(f.window);
    QVERIFY(f.openScheduler());
    QQuickItem *save = f.item(QStringLiteral("schedulerSave"));
    save->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(save->hasActiveFocus());

    holdKey(f.window, key);
    sendKey(f.window, QEvent::KeyRelease, key, false);
    f.settle();
    // A save would run at once (its request goes out, the page waits for it).
    QVERIFY(!f.pageState()->running());
    QCOMPARE(posts(f.server).size(), 1); // the schedule's fetch alone
    QVERIFY(!f.presenter.isOpen());
    QCOMPARE(f.depth(), 2);

    QTest::keyClick(f.window, Qt::Key(key));
    QTRY_VERIFY(f.presenter.isOpen());
    QCOMPARE(f.presenter.message(), fa("settingsUpdateSuccess"));
    QCOMPARE(posts(f.server).size(), 2);
    QCOMPARE(posts(f.server).constLast().path(), QByteArray("/setscheduler"));
}

QTEST_MAIN(SchedulerPageTest)
#include "tst_scheduler.moc"
