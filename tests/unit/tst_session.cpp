// One account at a time: answers that arrive after the user moved on are dropped, an action runs once however
// often it is pressed, every new channel asks for the list at once, and a session the cloud no longer
// accepts ends with a word to the user.
#include "support/CloudFixture.h"
#include "support/ScriptedWsServer.h"
#include "support/TestApp.h"

#include "core/LoadingOverlay.h"
#include "scheduler/SchedulerState.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

const QString kGetSwitches = QStringLiteral(R"({"command":"getswitches","data":""})");
const QByteArray kLoginReply =
    R"({"Success":true,"Token":"tok-new","IsAdmin":false,"Email":"new@example.com","Mobile":"0935"})";

// A client whose cloud is a scripted HTTPS peer and whose channel goes to a scripted WebSocket peer.
struct Rig
{
    explicit Rig(Timing timing = shortTiming())
    {
        listening = ws.listen();
        app = std::make_unique<TestApp>(settingsFor(cloud), timing);
        app->ctx.serverHost = ws.hostAndPort();
    }
    // Signed in as ali from the store, as after a start.
    bool startSignedIn()
    {
        app->seedPreferences({{"IsloggedIn", "1"},
                              {"AppUsername", "ali"},
                              {"AppToken", "tok-ali"},
                              {"Email", "ali@example.com"},
                              {"Mobile", "0912"},
                              {"devices", R"({"command":"ongetswitches","data":[{"Id":1,"DeviceId":5}]})"}});
        return listening && app->start() && app->state->isLoggedIn();
    }
    bool startSignedOut() { return listening && app->start() && !app->state->isLoggedIn(); }
    PageRouter &page() { return *app->state; }

    ScriptedHttpServer cloud;
    ScriptedWsServer ws;
    std::unique_ptr<TestApp> app;
    bool listening = false;
};

enum class Action { Login, Register, VerifyProfile };
enum class MoveOn { ToRegister, DrawerLogin, BackToLogin, Logout };

// Fills the action's screen and presses its button; the spy follows the action's outcome signal.
std::unique_ptr<QSignalSpy> press(Rig &rig, Action action)
{
    PageRouter &page = rig.page();
    std::unique_ptr<QSignalSpy> finished;
    switch (action) {
    case Action::Login:
        page.login()->setLoginUsername(QStringLiteral("new"));
        page.login()->setLoginPassword(QStringLiteral("pw"));
        finished = std::make_unique<QSignalSpy>(page.login(), &LoginState::loginFinished);
        page.login()->doLogin();
        break;
    case Action::Register:
        page.login()->showRegister();
        page.registration()->setRegisterEmail(QStringLiteral("new@example.com"));
        page.registration()->setRegisterPassword(QStringLiteral("pw"));
        finished = std::make_unique<QSignalSpy>(page.registration(), &RegistrationState::registerFinished);
        page.registration()->doRegister();
        break;
    case Action::VerifyProfile:
        page.show(Screen::Profile);
        page.profile()->setProfileCurrentPassword(QStringLiteral("pw"));
        page.profile()->setProfileVerifyCode(QStringLiteral("123456"));
        finished = std::make_unique<QSignalSpy>(page.profile(), &ProfileState::saveVerifyFinished);
        page.profile()->saveVerify();
        break;
    }
    return finished;
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(MoveOn)

class SessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerAfterTheUserMovedOn_data();
    void answerAfterTheUserMovedOn();
    void aSecondPressSendsNothing_data();
    void aSecondPressSendsNothing();
    void rejectedSessionEnds_data();
    void rejectedSessionEnds();
    void everyNewChannelAsksForTheList();
    void schedulerOpensAfterARegistration();
};

// The answer to a sign-in (or a profile change) held back until the user has moved on: it signs nobody
// in, stores nothing and opens no channel.
void SessionTest::answerAfterTheUserMovedOn_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<MoveOn>("moveOn");
    QTest::addColumn<QString>("screen");
    const QByteArray verified = R"({"Success":true,"Username":"new","Token":"tok-new"})";
    QTest::newRow("login, then Register") << Action::Login << QByteArray("/login") << kLoginReply
                                          << MoveOn::ToRegister << "RegistrationPage";
    QTest::newRow("login, then the drawer's Login") << Action::Login << QByteArray("/login") << kLoginReply
                                                    << MoveOn::DrawerLogin << "LoginPage";
    QTest::newRow("register, then back to Login")
        << Action::Register << QByteArray("/register") << QByteArray(R"({"Success":true,"Token":"tok-new"})")
        << MoveOn::BackToLogin << "LoginPage";
    QTest::newRow("verified profile, then Logout") << Action::VerifyProfile << QByteArray("/saveverifyprofile")
                                                   << verified << MoveOn::Logout << "LoginPage";
}

void SessionTest::answerAfterTheUserMovedOn()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, reply);
    QFETCH(MoveOn, moveOn);
    QFETCH(QString, screen);

    Rig rig;
    QVERIFY(action == Action::VerifyProfile ? rig.startSignedIn() : rig.startSignedOut());
    rig.cloud.hold(path);
    const auto finished = press(rig, action);
    QTRY_COMPARE(rig.cloud.heldCount(), 1);

    switch (moveOn) {
    case MoveOn::ToRegister:
        rig.page().login()->showRegister();
        break;
    case MoveOn::BackToLogin:
        rig.page().goBack();
        break;
    case MoveOn::DrawerLogin:
    case MoveOn::Logout: {
        QSignalSpy tapped(&rig.page(), &PageRouter::drawerItemOpened);
        rig.page().openDrawerItem(moveOn == MoveOn::Logout ? QStringLiteral("Logout")
                                                           : QStringLiteral("Login"));
        QVERIFY(waitFor(tapped));
        break;
    }
    }
    QTRY_VERIFY(rig.ws.openConnections() == 0);
    const int connections = rig.ws.connectionCount();

    QVERIFY(rig.cloud.releaseHeld(200, reply));
    QVERIFY(waitFor(*finished));
    QTest::qWait(2 * int(rig.app->ctx.timing.tick.count()));

    QVERIFY(!rig.page().isLoggedIn());
    QCOMPARE(rig.page().screen(), screen);
    QVERIFY(rig.app->ctx.session.token().isEmpty());
    for (const char *key : {"IsloggedIn", "AppToken", "Email"})
        QVERIFY2(!rig.app->ctx.prefGet(QString::fromLatin1(key)), key);
    QCOMPARE(rig.ws.connectionCount(), connections);
    QVERIFY(rig.app->dialogs.shown.isEmpty());
}

// A double click: one request, the action's controls disabled (`running`) until it has ended.
void SessionTest::aSecondPressSendsNothing_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("login") << 0 << QByteArray("/login");
    QTest::newRow("register") << 1 << QByteArray("/register");
    QTest::newRow("profile") << 2 << QByteArray("/saveprofile");
    QTest::newRow("board description") << 3 << QByteArray("/savedevicedescription");
    QTest::newRow("scheduler") << 4 << QByteArray("/getscheduler");
}

void SessionTest::aSecondPressSendsNothing()
{
    QFETCH(int, which);
    QFETCH(QByteArray, path);
    Rig rig;
    QVERIFY(which <= 1 ? rig.startSignedOut() : rig.startSignedIn());
    rig.cloud.hold(path);
    PageRouter &page = rig.page();
    int pages = 0;
    QObject::connect(page.schedule(), &ScheduleExchange::schedulerPageRequested, page.schedule(),
                     [&](SchedulerState *opened) {
                         ++pages;
                         opened->pageClosed();
                     });

    ScreenState *screen = nullptr;
    std::function<void()> press;
    std::unique_ptr<QSignalSpy> finished; // the action's outcome signal
    switch (which) {
    case 0:
        screen = page.login();
        page.login()->setLoginUsername(QStringLiteral("ali"));
        page.login()->setLoginPassword(QStringLiteral("pw"));
        finished = std::make_unique<QSignalSpy>(page.login(), &LoginState::loginFinished);
        press = [&] { page.login()->doLogin(); };
        break;
    case 1:
        screen = page.registration();
        page.registration()->setRegisterEmail(QStringLiteral("new@example.com"));
        page.registration()->setRegisterPassword(QStringLiteral("pw"));
        finished = std::make_unique<QSignalSpy>(page.registration(), &RegistrationState::registerFinished);
        press = [&] { page.registration()->doRegister(); };
        break;
    case 2:
        screen = page.profile();
        page.profile()->setProfileCurrentPassword(QStringLiteral("pw"));
        finished = std::make_unique<QSignalSpy>(page.profile(), &ProfileState::saveProfileFinished);
        press = [&] { page.profile()->saveProfile(); };
        break;
    case 3:
        page.deviceList()->openDevice(5);
        screen = page.deviceDetail();
        page.deviceDetail()->setDescriptionInput(QStringLiteral("hall"));
        finished = std::make_unique<QSignalSpy>(page.deviceDetail(), &DeviceDetailState::actionFinished);
        press = [&] { page.deviceDetail()->saveDescription(); };
        break;
    case 4:
        screen = page.schedule();
        page.deviceList()->openDevice(5);
        finished = std::make_unique<QSignalSpy>(page.schedule(), &ScheduleExchange::showSchedulerFinished);
        press = [&] { page.schedule()->showScheduler(); };
        break;
    }
    // How many presses have ended.
    const auto ended = [&] { return int(finished->size()); };
    QVERIFY(!screen->running());
    press();
    press();
    QVERIFY(screen->running());
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 1, 1000); // the second press ends at once, having sent nothing
    QTRY_COMPARE(rig.cloud.heldCount(), 1);
    QTest::qWait(100);
    QCOMPARE(posts(rig.cloud).size(), 1);
    QVERIFY(rig.app->ctx.loadingOverlay().isShown());

    const QByteArray data = which == 4 ? QByteArray(R"({"Success":true,"Data":[]})") : QByteArray(R"({"Success":false,"Message":"no"})");
    QVERIFY(rig.cloud.releaseHeld(200, data));
    for (int i = 0; i < 3 && ended() < 2; ++i) {
        QTest::qWait(50);
        if (rig.app->dialogs.open)
            rig.app->dialogs.answer(QStringLiteral("OK"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, 10000);
    QVERIFY(!screen->running());
    QVERIFY(!rig.app->ctx.loadingOverlay().isShown());
    QCOMPARE(posts(rig.cloud).size(), 1);
    QVERIFY(pages <= 1);
}

// A token the cloud no longer takes (a channel closed with 1008, a request answered 401) ends the session:
// the Login screen with the user name, the message, nothing else of the account kept, no retries.
void SessionTest::rejectedSessionEnds_data()
{
    QTest::addColumn<bool>("byChannel");
    QTest::newRow("channel closed with 1008") << true;
    QTest::newRow("request answered 401") << false;
}

void SessionTest::rejectedSessionEnds()
{
    QFETCH(bool, byChannel);
    Rig rig;
    rig.ws.refuse = byChannel;
    rig.cloud.respond("/changepassword", 401, QByteArray());
    rig.app->dialogs.queueAnswer(QStringLiteral("OK"));
    QVERIFY(rig.startSignedIn());
    if (!byChannel) {
        QTRY_VERIFY(rig.app->channel.socketConnected() || rig.ws.openConnections() == 1);
        ChangePasswordState *change = rig.page().changePassword();
        change->setChangeCurrentPassword(QStringLiteral("a"));
        change->setChangeNewPassword(QStringLiteral("b"));
        change->setChangeConfirmPassword(QStringLiteral("b"));
        QSignalSpy changed(change, &ChangePasswordState::changePasswordFinished);
        change->changePassword();
        QVERIFY(waitFor(changed));
    }

    QTRY_VERIFY(!rig.page().isLoggedIn());
    QTRY_COMPARE(rig.app->dialogs.shown.size(), 1);
    QCOMPARE(rig.app->dialogs.shown.constFirst().message, fa("sessionEnded"));
    QCOMPARE(rig.page().screen(), QStringLiteral("LoginPage"));
    QCOMPARE(rig.page().login()->loginUsernameInitial(), QStringLiteral("ali"));
    QVERIFY(rig.app->ctx.session.token().isEmpty());
    QVERIFY(rig.app->store.list().empty());
    QCOMPARE(rig.app->ctx.prefGet(QStringLiteral("AppUsername")), std::optional<QString>(QStringLiteral("ali")));
    for (const char *key : {"IsloggedIn", "AppToken", "Email", "devices"})
        QVERIFY2(!rig.app->ctx.prefGet(QString::fromLatin1(key)), key);

    // No retry in the background: the channel stays shut through several ticks past the throttle.
    const int connections = rig.ws.connectionCount();
    for (int i = 0; i < 3; ++i) {
        auto tick = rig.app->channel.serviceTick();
        QVERIFY(waitFor(tick));
        QTest::qWait(int(rig.app->ctx.timing.reconnectThrottle.count()) / 2);
    }
    QCOMPARE(rig.ws.connectionCount(), connections);
    QCOMPARE(rig.ws.openConnections(), 0);
}

// Whether or not a board's detail has shown it online, a channel asks for the list as soon as it is open:
// at start, after a dropped connection, and after a sign-out and a second sign-in.
void SessionTest::everyNewChannelAsksForTheList()
{
    Timing timing = shortTiming();
    timing.reconnectThrottle = std::chrono::milliseconds(0);
    Rig rig(timing);
    rig.cloud.respond("/login", 200, kLoginReply);
    QVERIFY(rig.startSignedIn());
    rig.page().setDeviceConnected(true); // an online board's detail was shown: pongs ask for nothing
    const auto firstText = [&](int connection) {
        return QTest::qWaitFor([&] { return !rig.ws.texts(connection).isEmpty(); }, 5000)
                   ? rig.ws.texts(connection).constFirst()
                   : QString();
    };
    QTRY_COMPARE(rig.ws.connectionCount(), 1);
    QCOMPARE(firstText(0), kGetSwitches);

    // The connection drops; the next one asks again, with no tick in between.
    QVERIFY(rig.ws.abortConnection(0));
    QTRY_COMPARE(rig.ws.connectionCount(), 2);
    QCOMPARE(firstText(1), kGetSwitches);

    // Sign out, sign in again: the new session's channel asks at once too.
    QSignalSpy logout(&rig.page(), &PageRouter::drawerItemOpened);
    rig.page().openDrawerItem(QStringLiteral("Logout"));
    QVERIFY(waitFor(logout));
    rig.page().login()->setLoginUsername(QStringLiteral("new"));
    rig.page().login()->setLoginPassword(QStringLiteral("pw"));
    QSignalSpy login(rig.page().login(), &LoginState::loginFinished);
    rig.page().login()->doLogin();
    QVERIFY(waitFor(login));
    QVERIFY(rig.page().isLoggedIn());
    QTRY_COMPARE(rig.ws.connectionCount(), 3);
    QVERIFY(rig.ws.requestUrl(2).toString().endsWith(QStringLiteral("token=tok-new")));
    QCOMPARE(firstText(2), kGetSwitches);
    QTRY_COMPARE(rig.ws.openConnections(), 1);
}

// A registration wipes the screens' state; the scheduler still opens afterwards.
void SessionTest::schedulerOpensAfterARegistration()
{
    Rig rig;
    rig.cloud.respond("/register", 200, R"({"Success":true,"Token":"tok-new","IsAdmin":false})");
    rig.cloud.respond("/getscheduler", 200, R"({"Success":true,"Data":[]})");
    QVERIFY(rig.startSignedOut());
    SchedulerState *opened = nullptr;
    QObject::connect(rig.page().schedule(), &ScheduleExchange::schedulerPageRequested, rig.page().schedule(),
                     [&](SchedulerState *page) { opened = page; });
    const auto registration = press(rig, Action::Register);
    QVERIFY(waitFor(*registration));
    QVERIFY(rig.page().isLoggedIn());

    rig.app->setList({boost::json::object{{"Id", 1}, {"DeviceId", 7}, {"Device.Id", 7}}});
    rig.page().deviceList()->openDevice(7);
    QSignalSpy show(rig.page().schedule(), &ScheduleExchange::showSchedulerFinished);
    rig.page().schedule()->showScheduler();
    QTRY_VERIFY(opened);
    QVERIFY(rig.app->dialogs.shown.isEmpty());
    QCOMPARE(opened->relays().size(), 3);
    opened->pageClosed();
    QVERIFY(waitFor(show));
}

QTEST_MAIN(SessionTest)
#include "tst_session.moc"
