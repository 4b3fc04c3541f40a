// The router: the screen table, the restore of a stored login, the drawer, the back logic, the exit
// dialog, the message dialogs and the busy bar.
#include "support/CloudFixture.h"
#include "support/TestApp.h"

#include "core/AppDictionary.h"
#include "core/LoadingOverlay.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using StoredPrefs = QList<QPair<QString, QString>>;

class HomePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenTable_data();
    void screenTable();
    void restore_data();
    void restore();
    void drawerSignOut_data();
    void drawerSignOut();
    void signOutThatCannotBeStored();
    void drawerScreens_data();
    void drawerScreens();
    void backRequest_data();
    void backRequest();
    void locationPermission_data();
    void locationPermission();
    void alertOutcomes_data();
    void alertOutcomes();
    void confirmOutcomes_data();
    void confirmOutcomes();
    void dialogsInTheChosenLanguage_data();
    void dialogsInTheChosenLanguage();
    void busyBar();
};

void HomePageTest::screenTable_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<Screen>("back");
    const QStringList back{QStringLiteral("back")};
    QTest::newRow("Login") << Screen::Login << "LoginPage" << false << QStringList{} << Screen::Login;
    QTest::newRow("Registration") << Screen::Registration << "RegistrationPage" << false << back << Screen::Login;
    QTest::newRow("Recovery") << Screen::Recovery << "RecoveryPage" << false << back << Screen::Login;
    QTest::newRow("DeviceList") << Screen::DeviceList << "DeviceListPage" << true << QStringList{QStringLiteral("addDevice")}
                             << Screen::DeviceList;
    QTest::newRow("DeviceDetail") << Screen::DeviceDetail << "DeviceDetailPage" << true << back << Screen::DeviceList;
    QTest::newRow("NewDevice") << Screen::NewDevice << "NewDevicePage" << true << back << Screen::DeviceList;
    QTest::newRow("Profile") << Screen::Profile << "ProfilePage" << true << back << Screen::DeviceList;
    QTest::newRow("ChangePassword") << Screen::ChangePassword << "ChangePasswordPage" << true << back
                                    << Screen::DeviceList;
    QTest::newRow("Scenes") << Screen::Scenes << "ScenesPage" << true << back << Screen::DeviceList;
}

// What each screen shows around itself: its file, the drawer's login set, the app bar's buttons, and where
// its back button goes (a screen without one stays where it is).
void HomePageTest::screenTable()
{
    QFETCH(Screen, screen);
    QFETCH(QString, file);
    QFETCH(bool, signedIn);
    QFETCH(QStringList, actions);
    QFETCH(Screen, back);

    TestApp app;
    app.state->setSelectedDeviceId(7);
    app.state->show(screen);
    QCOMPARE(app.state->screen(), file);
    QCOMPARE(app.state->isLoggedIn(), signedIn);
    QCOMPARE(app.state->drawerEntries().size(), signedIn ? 6 : 2); // with the language switch
    QCOMPARE(app.state->appBarActions(), actions);

    const int generation = app.state->screenGeneration();
    app.state->goBack();
    QCOMPARE(app.state->currentView(), back);
    QCOMPARE(app.state->screenGeneration() != generation, back != screen);
    // Back to the list leaves the board that was open.
    QCOMPARE(app.state->selectedDeviceId(), back == Screen::DeviceList && screen != back ? 0 : 7);
}

void HomePageTest::restore_data()
{
    QTest::addColumn<StoredPrefs>("stored");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<Screen>("view");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("keptKeys");

    using Prefs = StoredPrefs;
    const QString list = QStringLiteral(R"({"command":"ongetswitches","data":[{"Device.Id":1,"Device.Name":"B"}]})");
    const QStringList all{"IsloggedIn", "AppToken", "AppUsername", "Email", "Mobile", "devices"};
    QTest::newRow("nothing stored") << Prefs{} << false << Screen::Login << "" << "" << "" << QStringList{};
    QTest::newRow("signed in")
        << Prefs{{"IsloggedIn", "1"}, {"AppToken", "tok&en#%1"}, {"AppUsername", "علی"},
                 {"Email", "ali@example.com"}, {"Mobile", "0912"}, {"devices", list}}
        << true << Screen::DeviceList << "tok&en#%1" << "علی" << "ali@example.com" << all;
    // A stored login that is not active, or whose token is missing (or could not be opened): the session
    // stays empty (no channel writes lists behind the Login screen) and nothing of that account stays on
    // disk but its user name, which the Login screen offers.
    QTest::newRow("stored login not active")
        << Prefs{{"IsloggedIn", "0"}, {"AppToken", "t"}, {"AppUsername", "ali"}, {"Email", "ali@example.com"},
                 {"Mobile", "0912"}, {"devices", list}}
        << false << Screen::Login << "" << "" << "" << QStringList{"AppUsername"};
    QTest::newRow("signed in without a token")
        << Prefs{{"IsloggedIn", "1"}, {"AppUsername", "ali"}, {"Email", "ali@example.com"}, {"devices", list}}
        << false << Screen::Login << "" << "" << "" << QStringList{"AppUsername"};
    // Without "IsloggedIn" there is no login to restore.
    QTest::newRow("user name without a login")
        << Prefs{{"AppUsername", "ali"}} << false << Screen::Login << "" << "" << "" << QStringList{"AppUsername"};
}

void HomePageTest::restore()
{
    QFETCH(StoredPrefs, stored);
    QFETCH(bool, loggedIn);
    QFETCH(Screen, view);
    QFETCH(QString, token);
    QFETCH(QString, user);
    QFETCH(QString, email);
    QFETCH(QStringList, keptKeys);

    TestApp app;
    app.seedPreferences(stored);
    QList<Screen> shown; // the screen of each rebuild
    connect(app.state.get(), &PageRouter::rebuilt, this, [&] { shown << app.state->currentView(); });
    QVERIFY(app.start());

    QCOMPARE(app.state->isLoggedIn(), loggedIn);
    QCOMPARE(app.state->currentView(), view);
    QCOMPARE(app.ctx.session.token(), token);
    QCOMPARE(app.ctx.session.username(), user);
    QCOMPARE(app.state->profile()->profileEmail(), email);
    QCOMPARE(app.state->profile()->profileEmailController()->text(), email);
    // The page shows no screen until the store has been read: the first screen shown is the restored one
    // (the channel's first attempt may refresh it again).
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, QList<Screen>(shown.size(), view));
    // A connection is attempted only for a signed-in session (the channel exists then).
    QCOMPARE(app.channel.socket() != nullptr, loggedIn);
    // The boards of the stored list show only for the account they belong to.
    QCOMPARE(app.store.list().empty(), !loggedIn);
    for (const auto &[key, value] : std::as_const(stored))
        QVERIFY2(app.ctx.prefGet(key).has_value() == keptKeys.contains(key), qPrintable(key));
    if (!loggedIn) {
        QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
        QCOMPARE(app.state->login()->loginUsernameInitial(),
                 keptKeys.contains(QStringLiteral("AppUsername")) ? QStringLiteral("ali") : QString());
    }
}

void HomePageTest::drawerSignOut_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("Logout") << "Logout";
    QTest::newRow("Login") << "Login";
}

void HomePageTest::drawerSignOut()
{
    QFETCH(QString, item);
    TestApp app;
    app.seedPreferences({{"IsloggedIn", "1"}, {"AppToken", "secret-token"}, {"AppUsername", "ali"},
                         {"devices", R"({"command":"ongetswitches","data":[]})"}});
    QVERIFY(app.start());
    QVERIFY(app.state->isLoggedIn());
    app.setList({boost::json::object{{"Device.Id", 1}}});

    QSignalSpy opened(app.state.get(), &PageRouter::drawerItemOpened);
    app.state->openDrawerItem(item);
    QVERIFY(waitFor(opened));

    QVERIFY(!app.state->isLoggedIn());
    QCOMPARE(app.state->currentView(), Screen::Login);
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
    // The signed-out client keeps nothing of the account: no token, no user, no list, no channel.
    QVERIFY(app.ctx.session.token().isEmpty());
    QVERIFY(app.ctx.session.username().isEmpty());
    QVERIFY(app.store.list().empty());
    QVERIFY(!app.channel.socket());
    QVERIFY(!app.channel.socketConnected());
    // Every stored preference is gone, on disk too.
    for (const char *key : {"IsloggedIn", "AppToken", "AppUsername", "devices"})
        QVERIFY2(!app.ctx.prefGet(QString::fromLatin1(key)), key);
    QFile file(app.ctx.prefs()->filePath());
    QVERIFY(!file.open(QIODevice::ReadOnly) || !file.readAll().contains("AppUsername"));

    // The drawer now offers the Login entry only, and the next start shows Login with an empty user field.
    TestApp next(Settings{}, shortTiming(), app.ctx.configDir);
    QVERIFY(next.start());
    next.state->rebuild();
    QVERIFY(!next.state->isLoggedIn());
    QCOMPARE(next.state->screen(), QStringLiteral("LoginPage"));
    QCOMPARE(next.state->login()->loginUsernameInitial(), QString());
}

void HomePageTest::signOutThatCannotBeStored()
{
    TestApp app;
    app.seedPreferences({{"IsloggedIn", "1"}, {"AppToken", "secret-token"}, {"AppUsername", "ali"}});
    QVERIFY(app.start());
    QVERIFY(app.state->isLoggedIn());
    // Nothing can be written any more: the file has become a folder.
    const QString file = app.ctx.prefs()->filePath();
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkdir(file));
    app.dialogs.queueAnswer(QStringLiteral("OK"));

    QSignalSpy opened(app.state.get(), &PageRouter::drawerItemOpened);
    app.state->openDrawerItem(QStringLiteral("Logout"));
    QVERIFY(waitFor(opened));
    // The session on this client has ended, but the user is told that the next start will not know it.
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
    QTRY_COMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown.constFirst().message, AppDictionary::get(QStringLiteral("logoutNotSaved"), {}));
}

void HomePageTest::drawerScreens_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Screen>("view");
    QTest::addColumn<bool>("holdersEmptied");
    QTest::newRow("Devices") << "Devices" << Screen::DeviceList << false;
    QTest::newRow("Scenes") << "Scenes" << Screen::Scenes << false;
    QTest::newRow("ChangePassword") << "ChangePassword" << Screen::ChangePassword << true;
    QTest::newRow("Profile") << "Profile" << Screen::Profile << true;
    QTest::newRow("unknown entry changes nothing") << "Settings" << Screen::DeviceDetail << false;
}

void HomePageTest::drawerScreens()
{
    QFETCH(QString, item);
    QFETCH(Screen, view);
    QFETCH(bool, holdersEmptied);
    TestApp app;
    app.state->show(Screen::DeviceDetail);
    for (TextHolder *h : {app.state->changePassword()->currentPasswordController(), app.state->changePassword()->newPasswordController(),
                          app.state->changePassword()->confirmPasswordController()})
        h->setText(QStringLiteral("typed"));

    QSignalSpy opened(app.state.get(), &PageRouter::drawerItemOpened);
    app.state->openDrawerItem(item);
    QVERIFY(waitFor(opened));

    QCOMPARE(app.state->currentView(), view);
    QVERIFY(app.state->isLoggedIn());
    for (TextHolder *h : {app.state->changePassword()->currentPasswordController(), app.state->changePassword()->newPasswordController(),
                          app.state->changePassword()->confirmPasswordController()})
        QCOMPARE(h->text().isEmpty(), holdersEmptied);
}

void HomePageTest::backRequest_data()
{
    QTest::addColumn<Screen>("view");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<int>("exits");
    QTest::addColumn<Screen>("viewAfter");
    QTest::newRow("Devices, no") << Screen::DeviceList << "no" << true << 0 << Screen::DeviceList;
    QTest::newRow("Devices, yes") << Screen::DeviceList << "yes" << true << 1 << Screen::DeviceList;
    QTest::newRow("Login, dismissed") << Screen::Login << "" << true << 0 << Screen::Login;
    QTest::newRow("detail goes back") << Screen::DeviceDetail << "" << false << 0 << Screen::DeviceList;
    QTest::newRow("register goes back") << Screen::Registration << "" << false << 0 << Screen::Login;
}

void HomePageTest::backRequest()
{
    QFETCH(Screen, view);
    QFETCH(QString, answer);
    QFETCH(bool, dialog);
    QFETCH(int, exits);
    QFETCH(Screen, viewAfter);
    TestApp app;
    app.state->show(view);
    if (dialog)
        app.dialogs.queueAnswer(answer);

    app.state->backRequested();
    QTRY_COMPARE(app.dialogs.shown.size(), dialog ? 1 : 0);
    if (dialog) {
        const ShownDialog &d = app.dialogs.shown.constFirst();
        QCOMPARE(d.kind, QStringLiteral("exit"));
        QCOMPARE(d.title, QStringLiteral("لطفاً تأیید کنید"));
        QCOMPARE(d.message, QStringLiteral("آیا میخواهید برنامه را ترک کنید؟"));
        QCOMPARE(d.buttons, (QStringList{QStringLiteral("خیر"), QStringLiteral("بله")}));
    }
    QCOMPARE(app.appExit.exits, exits);
    QCOMPARE(app.state->currentView(), viewAfter);
}

void HomePageTest::locationPermission_data()
{
    QTest::addColumn<std::optional<bool>>("granted");
    QTest::addColumn<int>("requests");
    QTest::newRow("held: nothing asked") << std::optional<bool>(true) << 0;
    QTest::newRow("not held: asked once") << std::optional<bool>(false) << 1;
    QTest::newRow("question failed: nothing asked") << std::optional<bool>() << 0;
}

void HomePageTest::locationPermission()
{
    QFETCH(std::optional<bool>, granted);
    QFETCH(int, requests);
    TestApp app;
    app.permission.granted = granted;
    auto task = app.state->afterFirstFrame();
    QVERIFY(waitFor(task));
    QCOMPARE(app.permission.questions, 1);
    QCOMPARE(app.permission.requests, requests);
}

void HomePageTest::alertOutcomes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<QString>>("outcome");
    QTest::newRow("key title, pressed") << "errorTitle" << "خطا" << "OK" << std::optional<QString>("OK");
    QTest::newRow("plain title, dismissed") << "پیام سرور" << "پیام سرور" << "" << std::optional<QString>();
}

void HomePageTest::alertOutcomes()
{
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    QFETCH(QString, answer);
    QFETCH(std::optional<QString>, outcome);
    TestApp app;
    auto task = app.ctx.showSimpleAlert(title, QStringLiteral("internetDisconnected"));
    QVERIFY(app.dialogs.open);
    const ShownDialog d = app.dialogs.shown.constLast();
    QCOMPARE(d.title, shownTitle);
    QCOMPARE(d.message, QStringLiteral("اتصال اینترنت شما قطع شده است."));
    QCOMPARE(d.buttons, QStringList{QStringLiteral("تأیید")});
    app.dialogs.answer(answer);
    QCOMPARE(QCoro::waitFor(task), outcome);
}

void HomePageTest::confirmOutcomes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ran");
    QTest::newRow("OK runs the action") << "OK" << true;
    QTest::newRow("Cancel does not") << "Cancel" << false;
    QTest::newRow("dismissed does not") << "" << false;
}

void HomePageTest::confirmOutcomes()
{
    QFETCH(QString, answer);
    QFETCH(bool, ran);
    TestApp app;
    bool dialogOpenWhenRun = true;
    bool actionRan = false;
    QString finishedWith;
    // The action holds a value of its own and waits before it uses it, as a request does: the value must
    // live until the action has finished, although the dialog's outcome comes back first.
    auto held = std::make_shared<QString>(QStringLiteral("board-key"));
    const std::weak_ptr<QString> heldByAction = held;
    DialogOutcome outcome;
    {
        // The caller keeps nothing of the dialog once it has its outcome.
        auto task = app.ctx.showSimpleConfirm(QStringLiteral("restartTitle"), QStringLiteral("restartConfirmation"),
                                              [&, held]() -> QCoro::Task<> {
                                                  actionRan = true;
                                                  dialogOpenWhenRun = app.dialogs.open;
                                                  co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                                                  finishedWith = *held;
                                              });
        held.reset();
        const ShownDialog d = app.dialogs.shown.constLast();
        QCOMPARE(d.kind, QStringLiteral("confirm"));
        QCOMPARE(d.buttons, (QStringList{QStringLiteral("لغو"), QStringLiteral("تأیید")}));
        app.dialogs.answer(answer);
        outcome = QCoro::waitFor(task);
    }
    QCOMPARE(outcome.value_or(QString()), answer);
    QCOMPARE(actionRan, ran);
    if (!ran)
        return;
    QVERIFY(!dialogOpenWhenRun);
    QVERIFY(finishedWith.isEmpty()); // the outcome came back while the action still waits
    QVERIFY(!heldByAction.expired());
    QTRY_COMPARE(finishedWith, QStringLiteral("board-key"));
}

// The bar shows while any work runs: two requests keep one bar until the last has ended, and a dialog
// opened while a request still runs leaves it up.
void HomePageTest::dialogsInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language"); // at start
    QTest::addColumn<bool>("switched");    // the drawer's language entry before the dialog
    QTest::addColumn<QString>("dialog");   // "alert", "confirm", "exit", or "restart" (the detail screen's)
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("buttons");

    const QString error = QStringLiteral("Error");
    const QString offline = QStringLiteral("Your internet connection is disconnected.");
    const QString restart = QStringLiteral("Restart");
    const QString restartQuestion = QStringLiteral("Are you sure to restart the device?");
    const QStringList ok{QStringLiteral("OK")};
    const QStringList cancelOk{QStringLiteral("Cancel"), QStringLiteral("OK")};
    QTest::newRow("alert, English") << "en" << false << "alert" << error << offline << ok;
    QTest::newRow("confirm, English") << "en" << false << "confirm" << restart << restartQuestion << cancelOk;
    QTest::newRow("restart, English") << "en" << false << "restart" << restart << restartQuestion << cancelOk;
    QTest::newRow("exit, English") << "en" << false << "exit"
                                   << "Please confirm"
                                   << "Do you want to exit the app?" << QStringList{"No", "Yes"};
    QTest::newRow("alert, switched to English") << "fa" << true << "alert" << error << offline << ok;
    QTest::newRow("restart, switched to English")
        << "fa" << true << "restart" << restart << restartQuestion << cancelOk;
    QTest::newRow("alert, Persian") << "fa" << false << "alert" << QStringLiteral("خطا")
                                    << QStringLiteral("اتصال اینترنت شما قطع شده است.")
                                    << QStringList{QStringLiteral("تأیید")};
    QTest::newRow("confirm, switched to Persian")
        << "en" << true << "confirm" << QStringLiteral("راهاندازی مجدد")
        << QStringLiteral("آیا مطمئن هستید که میخواهید دستگاه را راهاندازی مجدد کنید؟")
        << QStringList{QStringLiteral("لغو"), QStringLiteral("تأیید")};
}

// Every message dialog speaks the screens' language, the one the client started in or the one the user
// switched to: its title, its text and its buttons.
void HomePageTest::dialogsInTheChosenLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, buttons);

    Settings settings;
    settings.language = language;
    TestApp app(settings);
    QVERIFY(app.start());
    app.ctx.session.signIn(QStringLiteral("ali"), QStringLiteral("tok"));
    app.setList(boardSeven());
    app.state->setSelectedDeviceId(7);
    app.state->show(Screen::DeviceDetail);
    if (switched)
        app.state->switchLanguage();
    app.dialogs.queueAnswer(QStringLiteral("Cancel"));

    if (dialog == QLatin1String("alert"))
        app.ctx.showSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("internetDisconnected"));
    else if (dialog == QLatin1String("confirm"))
        app.ctx.showSimpleConfirm(QStringLiteral("restartTitle"), QStringLiteral("restartConfirmation"), {});
    else if (dialog == QLatin1String("restart"))
        app.state->deviceDetail()->restartDevice();
    else
        app.state->confirmExit();
    QTRY_COMPARE(app.dialogs.shown.size(), 1);
    const ShownDialog d = app.dialogs.shown.constFirst();
    QCOMPARE(d.title, title);
    QCOMPARE(d.message, message);
    QCOMPARE(d.buttons, buttons);
}

void HomePageTest::busyBar()
{
    TestApp app;
    LoadingOverlay &bar = app.ctx.loadingOverlay();
    QSignalSpy changes(&bar, &LoadingOverlay::shownChanged);
    std::optional<LoadingOverlay::Busy> first(bar.busy());
    LoadingOverlay::Busy second = bar.busy();
    QVERIFY(bar.isShown());
    QCOMPARE(changes.count(), 1);

    first.reset(); // the first request ends; the second still runs
    QVERIFY(bar.isShown());
    auto alert = app.ctx.showSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("connectionNotOk"));
    QVERIFY(app.dialogs.open);
    QVERIFY(bar.isShown());

    LoadingOverlay::Busy moved = std::move(second); // handed on, not ended
    QVERIFY(bar.isShown());
    moved.release();
    QVERIFY(!bar.isShown());
    QCOMPARE(changes.count(), 2);
    moved.release(); // ending twice ends nothing more
    QCOMPARE(bar.running(), 0);
    app.dialogs.answer(QStringLiteral("OK"));
    QVERIFY(waitFor(alert));
}

QTEST_MAIN(HomePageTest)
#include "tst_homepage.moc"
