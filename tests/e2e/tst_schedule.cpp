// Relay schedules against lumivoke-sim: a schedule saved from the scheduler page is what the page shows
// when it is opened again; an offline board says so; the sim's store refuses what is not a board's
// schedule of this account.
#include "support/SimClient.h"
#include "support/TestApp.h"

#include "core/AppDictionary.h"
#include "core/CloudReply.h"
#include "core/HttpService.h"
#include "core/Json.h"
#include "scheduler/ScheduleExchange.h"
#include "scheduler/SchedulerState.h"

#include <QPointer>
#include <QTest>

using lumivoke::sim::SimServer;

namespace {

QString fa(const char *key)
{
    return AppDictionary::get(QString::fromLatin1(key), QStringLiteral("fa"));
}

// The window's navigator: keeps the page asked for and removes it when it asks.
class Navigator : public QObject
{
public:
    explicit Navigator(ScheduleExchange *schedule)
    {
        connect(schedule, &ScheduleExchange::schedulerPageRequested, this, [this](SchedulerState *p) {
            page = p;
            connect(p, &SchedulerState::closeRequested, this, [p] { p->pageClosed(); });
        });
    }
    QPointer<SchedulerState> page;
};

// Each record's values in one line.
QStringList shown(const RelayList &relays)
{
    QStringList out;
    for (const RelayDataPtr &r : relays) {
        const RelayRecord v = r->record();
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(v.relayId)
                   .arg(v.relayName, v.timerEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                        daysOfWeekText(v.selectedDays), v.startTimeOfDay.toString(QStringLiteral("HH:mm")),
                        v.endTimeOfDay.toString(QStringLiteral("HH:mm")), v.onDuration, v.offDuration);
    }
    return out;
}

} // namespace

class ScheduleEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void savedScheduleOpensUnchanged();
    void offlineBoard();
    void storeRefusesWhatIsNotTheAccountsSchedule();

private:
    bool signIn(TestApp &app);
    // Presses the scheduler button of the board and waits for the page; null when none opened.
    SchedulerState *openScheduler(TestApp &app, Navigator &navigator, QSignalSpy &show);

    std::unique_ptr<SimServer> m_sim;
};

void ScheduleEndToEndTest::init()
{
    QString error;
    m_sim = startSeededSim(&error);
    QVERIFY2(m_sim, qPrintable(error));
}

void ScheduleEndToEndTest::cleanup()
{
    m_sim.reset();
}

bool ScheduleEndToEndTest::signIn(TestApp &app)
{
    if (!app.start())
        return false;
    app.state->rebuild();
    app.state->login()->setLoginUsername(QStringLiteral("demo"));
    app.state->login()->setLoginPassword(QStringLiteral("demo-test-pw"));
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    return waitFor(login) && app.state->isLoggedIn();
}

// Presses the scheduler button; `show` follows the schedule's showSchedulerFinished() from then on.
SchedulerState *ScheduleEndToEndTest::openScheduler(TestApp &app, Navigator &navigator,
                                                          QSignalSpy &show)
{
    navigator.page = nullptr;
    show.clear();
    app.state->schedule()->showScheduler();
    if (!QTest::qWaitFor([&] { return navigator.page || !show.isEmpty() || app.dialogs.open; }, 10000))
        return nullptr;
    return navigator.page;
}

void ScheduleEndToEndTest::savedScheduleOpensUnchanged()
{
    TestApp app(settingsFor(*m_sim));
    QVERIFY(signIn(app));
    app.state->deviceList()->openDevice(11);
    Navigator navigator(app.state->schedule());

    // A board never scheduled: the three default records.
    QSignalSpy show(app.state->schedule(), &ScheduleExchange::showSchedulerFinished);
    SchedulerState *page = openScheduler(app, navigator, show);
    QVERIFY(page);
    QCOMPARE(shown(page->relays()),
             (QStringList{"0|Relay1|off||00:00|00:00|0|0", "1|Relay2|off||00:00|00:00|0|0",
                          "2|Relay3|off||00:00|00:00|0|0"}));

    // Relay1 on for Monday and Wednesday, 07:30 to 08:15, 15 on / 45 off. Relay2 set up and switched
    // off again: its times are kept. Relay3 on every day, 18:00 to 23:59, its off duration emptied.
    const auto pickTime = [&](int relay, bool start, int hour, int minute) {
        QSignalSpy pick(page, &SchedulerState::selectTimeFinished);
        page->selectTime(relay, start);
        page->timePicked(hour, minute);
        return waitFor(pick);
    };
    page->setTimerEnabled(0, true);
    page->toggleDay(0, 1);
    page->toggleDay(0, 3);
    QVERIFY(pickTime(0, true, 7, 30));
    QVERIFY(pickTime(0, false, 8, 15));
    page->relays()[0]->onDurationInput()->setText(QStringLiteral("15"));
    page->relays()[0]->offDurationInput()->setText(QStringLiteral("45"));
    page->setTimerEnabled(1, true);
    page->toggleDay(1, 6);
    QVERIFY(pickTime(1, true, 22, 0));
    QVERIFY(pickTime(1, false, 23, 0));
    page->setTimerEnabled(1, false);
    page->setTimerEnabled(2, true);
    for (int day = 0; day < 7; ++day)
        page->toggleDay(2, day);
    QVERIFY(pickTime(2, true, 18, 0));
    QVERIFY(pickTime(2, false, 23, 59));
    page->relays()[2]->offDurationInput()->setText(QString());
    const QStringList edited = shown(page->relays());

    QSignalSpy save(page, &SchedulerState::saveSettingsFinished);
    page->saveSettings();
    QTRY_COMPARE_WITH_TIMEOUT(app.dialogs.shown.size(), 1, 10000);
    QCOMPARE(app.dialogs.shown[0].message, fa("settingsUpdateSuccess"));
    app.dialogs.answer(QStringLiteral("OK"));
    QVERIFY(waitFor(save));
    QVERIFY(waitFor(show));
    QTRY_VERIFY(!navigator.page); // closed, and gone

    // Opened again: the same schedule (the emptied duration comes back as 0).
    page = openScheduler(app, navigator, show);
    QVERIFY(page);
    QStringList expected = edited;
    expected[2] = QStringLiteral("2|Relay3|on|0,1,2,3,4,5,6|18:00|23:59|0|0");
    QCOMPARE(shown(page->relays()), expected);
    QCOMPARE(expected[1], QStringLiteral("1|Relay2|off|6|22:00|23:00|0|0"));
    QCOMPARE(app.dialogs.shown.size(), 1);
    page->cancel();
    QVERIFY(waitFor(show));

    // Saved again without a change, and opened again: still the same.
    page = openScheduler(app, navigator, show);
    QVERIFY(page);
    page->saveSettings();
    QTRY_COMPARE_WITH_TIMEOUT(app.dialogs.shown.size(), 2, 10000);
    app.dialogs.answer(QStringLiteral("OK"));
    QVERIFY(waitFor(show));
    page = openScheduler(app, navigator, show);
    QVERIFY(page);
    QCOMPARE(shown(page->relays()), expected);
    page->cancel();
    QVERIFY(waitFor(show));
}

void ScheduleEndToEndTest::offlineBoard()
{
    TestApp app(settingsFor(*m_sim));
    QVERIFY(signIn(app));
    app.state->deviceList()->openDevice(12); // offline in the seed
    Navigator navigator(app.state->schedule());
    QSignalSpy show(app.state->schedule(), &ScheduleExchange::showSchedulerFinished);
    QVERIFY(!openScheduler(app, navigator, show));
    QCOMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown[0].title, fa("errorTitle"));
    QCOMPARE(app.dialogs.shown[0].message, fa("deviceOfflineError"));
    // The fetch ends once the dialog has been closed.
    QVERIFY(show.isEmpty());
    app.dialogs.answer(QStringLiteral("OK"));
    QVERIFY(waitFor(show));
    QVERIFY(!navigator.page);
    QVERIFY(app.state->schedule()->relaySchedules().isEmpty());

    // Online again: the page opens.
    QVERIFY(m_sim->setDeviceOnline(12, true));
    SchedulerState *page = openScheduler(app, navigator, show);
    QVERIFY(page);
    page->cancel();
    QVERIFY(waitFor(show));
}

// The sim stores only three complete records of one of the account's boards, sent with a valid token in
// the "Token" header.
void ScheduleEndToEndTest::storeRefusesWhatIsNotTheAccountsSchedule()
{
    TestApp app(settingsFor(*m_sim));
    QVERIFY(signIn(app));
    const QByteArray token = app.ctx.session.token().toUtf8();

    const auto records = [](qint64 board, int count) {
        boost::json::array a;
        for (int i = 0; i < count; ++i) {
            RelayRecord r;
            r.relayId = i;
            r.relayName = QStringLiteral("Relay%1").arg(i + 1);
            a.push_back(relayRecordJson(r, board));
        }
        return a;
    };
    const auto store = [&](boost::json::value body, QByteArray tokenHeader) {
        HttpHeaders headers = cloudJsonHeaders();
        if (!tokenHeader.isNull())
            headers.append(qMakePair(QByteArrayLiteral("Token"), tokenHeader));
        return readCloudReply(
            QCoro::waitFor(app.ctx.httpService().post(QStringLiteral("setscheduler"), std::move(body), headers)));
    };

    QVERIFY(store(records(11, 3), token).succeeded());
    QCOMPARE(store(records(11, 3), QByteArray()).outcome, CloudReply::Outcome::Refused);        // no header
    QCOMPARE(store(records(11, 3), "not-a-token").outcome, CloudReply::Outcome::Refused);      // unknown token
    QCOMPARE(store(records(21, 3), token).outcome, CloudReply::Outcome::Refused);              // another account's board
    QCOMPARE(store(records(99, 3), token).outcome, CloudReply::Outcome::Refused);              // no such board
    QCOMPARE(store(records(11, 2), token).outcome, CloudReply::Outcome::Refused);              // two records
    boost::json::array mixed = records(11, 3);
    mixed[2].as_object()["DeviceId"] = 12;
    QCOMPARE(store(mixed, token).outcome, CloudReply::Outcome::Refused);                       // two boards
    boost::json::array missing = records(11, 3);
    missing[0].as_object().erase("EndTime");
    QCOMPARE(store(missing, token).outcome, CloudReply::Outcome::Refused);                     // a key missing
    boost::json::object inBody{{"Token", app.ctx.session.token().toStdString()}};
    QCOMPARE(store(inBody, token).outcome, CloudReply::Outcome::Refused);                      // not a list

    // What was stored first is still what a fetch gives.
    boost::json::object fetch{{"Token", app.ctx.session.token().toStdString()}, {"DeviceId", "11"}};
    const CloudReply reply =
        readCloudReply(QCoro::waitFor(app.ctx.httpService().post(QStringLiteral("getscheduler"), fetch, cloudJsonHeaders())));
    QVERIFY(reply.succeeded());
    QCOMPARE(jsonSerialize(reply.body.at("Data")), jsonSerialize(records(11, 3)));
    // Another account's board cannot be read either.
    fetch["DeviceId"] = "21";
    const CloudReply other =
        readCloudReply(QCoro::waitFor(app.ctx.httpService().post(QStringLiteral("getscheduler"), fetch, cloudJsonHeaders())));
    QCOMPARE(other.outcome, CloudReply::Outcome::Refused);
}

QTEST_MAIN(ScheduleEndToEndTest)
#include "tst_schedule.moc"
