// Registration: what is sent, what the user reads when it fails, and what a new account leaves behind: the
// earlier user's state wiped, the new login kept, the e-mail address as the user name.
#include "support/CloudFixture.h"
#include "support/TestApp.h"

#include <QTest>

namespace {

const QByteArray kGoodReply = R"({"Success":true,"Token":"new-token+/=","IsAdmin":false})";

// An earlier user's traces: a stored login with profile data and a device list, a selected board.
void seedEarlierUser(TestApp &app)
{
    app.seedPreferences({{"IsloggedIn", "0"},
                         {"AppUsername", "old-user"},
                         {"AppToken", "old-token"},
                         {"IsAdmin", "true"},
                         {"Email", "old@example.com"},
                         {"Mobile", "09350000000"},
                         {"devices", R"({"command":"ongetswitches","data":[{"Id":1,"DeviceId":5}]})"}});
}

// The screens whose states are made per visit, visited and left with something typed.
void leaveTypedVisits(TestApp &app)
{
    app.state->show(Screen::Recovery);
    app.state->recovery()->setRecoveryCodeSent(true);
    app.state->recovery()->setRecoveryEmail(QStringLiteral("old@example.com"));
    app.state->show(Screen::DeviceDetail);
    app.state->deviceDetail()->setDescriptionInput(QStringLiteral("typed"));
    app.state->show(Screen::NewDevice);
    app.state->newDevice()->setNewWifiSent(true);
    app.state->show(Screen::Login);
}

void typeNewAccount(TestApp &app, const QString &email, const QString &mobile, const QString &password,
                    const QString &confirmation)
{
    RegistrationState *r = app.state->registration();
    r->setRegisterEmail(email);
    r->setRegisterMobile(mobile);
    r->setRegisterPassword(password);
    r->setRegisterConfirmPassword(confirmation);
}

} // namespace

class RegisterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screen();
    void requestBody();
    void emptyRequiredFields_data();
    void emptyRequiredFields();
    void failures_data();
    void failures();
    void successWipesTheEarlierUser();
    void typedValuesSurviveLeavingTheScreen();
    void answerAfterTheUserMoved_data();
    void answerAfterTheUserMoved();
};

void RegisterTest::screen()
{
    TestApp app;
    QVERIFY(app.start());
    app.state->login()->showRegister();
    QCOMPARE(app.state->screen(), QStringLiteral("RegistrationPage"));
    QCOMPARE(app.state->appBarActions(), QStringList{QStringLiteral("back")});
    app.state->goBack();
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
    QCOMPARE(app.state->currentView(), Screen::Login);
}

void RegisterTest::requestBody()
{
    ScriptedHttpServer server;
    server.respond("/register", 200, R"({"Success":false,"Message":"taken"})");
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->showRegister();
    typeNewAccount(app, QStringLiteral("سارا@example.com"), QStringLiteral("09121234567"),
                   QStringLiteral("pa\"ss wörd1"), QStringLiteral("pa\"ss wörd1"));
    QSignalSpy registered(app.state->registration(), &RegistrationState::registerFinished);
    app.state->registration()->doRegister();
    QVERIFY(waitFor(registered));

    QCOMPARE(posts(server).size(), 1);
    const auto request = posts(server).constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/register"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    const QByteArray expected1 = QStringLiteral(R"({"Username":"سارا@example.com","Password":"pa\"ss wörd1","ConfirmPassword":"pa\"ss wörd1","Email":"سارا@example.com","Mobile":"09121234567"})").toUtf8();
    QCOMPARE(request.body, expected1);
    // A refusal shows the service's words under the button and keeps what was typed.
    QCOMPARE(app.state->registration()->registerMessage(), QStringLiteral("taken"));
    QCOMPARE(app.state->registration()->registerEmail(), QStringLiteral("سارا@example.com"));
    QCOMPARE(app.state->screen(), QStringLiteral("RegistrationPage"));
    QVERIFY(!app.state->isLoggedIn());
}

void RegisterTest::emptyRequiredFields_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("flagged"); // fields that show their message
    QTest::newRow("nothing typed") << "" << "" << QStringList{"registerEmail", "registerPassword"};
    QTest::newRow("no password") << "ali@example.com" << "" << QStringList{"registerPassword"};
    QTest::newRow("no e-mail") << "" << "secret123" << QStringList{"registerEmail"};
}

void RegisterTest::emptyRequiredFields()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QStringList, flagged);
    ScriptedHttpServer server;
    server.respond("/register", 200, kGoodReply);
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->showRegister();
    // Phone and confirmation are not required.
    typeNewAccount(app, email, QString(), password, QString());
    QSignalSpy registered(app.state->registration(), &RegistrationState::registerFinished);
    app.state->registration()->doRegister();
    QVERIFY(waitFor(registered));

    QVERIFY(posts(server).isEmpty());
    RegistrationState *r = app.state->registration();
    QCOMPARE(r->registerMessage(), fa("invalidCredentials"));
    QStringList keys = r->fieldErrors().keys();
    keys.sort();
    QCOMPARE(keys, flagged);
    if (flagged.contains("registerEmail"))
        QCOMPARE(r->fieldErrors().value("registerEmail").toString(), fa("emailEmpty"));
    if (flagged.contains("registerPassword"))
        QCOMPARE(r->fieldErrors().value("registerPassword").toString(), fa("passwordEmpty"));

    // Typing into a flagged field takes its message away.
    r->setRegisterEmail(QStringLiteral("x@example.com"));
    r->setRegisterPassword(QStringLiteral("pw"));
    QVERIFY(r->fieldErrors().isEmpty());
}

void RegisterTest::failures_data()
{
    QTest::addColumn<int>("status"); // 0: no server
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    // No answer the screen can use (no server, another status, no JSON, no decision, no words): the user
    // is told that the connection failed rather than left with a silent screen.
    const QString failed = fa("connectionNotOk");
    QTest::newRow("500") << 500 << QByteArray(R"({"Success":false,"Message":"x"})") << failed;
    QTest::newRow("401") << 401 << QByteArray(kGoodReply) << failed;
    QTest::newRow("Success false") << 200 << QByteArray(R"({"Success":false,"Message":"این ایمیل قبلاً ثبت شده است."})")
                                   << QStringLiteral("این ایمیل قبلاً ثبت شده است.");
    QTest::newRow("Success false, no message") << 200 << QByteArray(R"({"Success":false})") << failed;
    QTest::newRow("Success as text") << 200 << QByteArray(R"({"Success":"true","Token":"t","Message":"m"})")
                                     << failed;
    QTest::newRow("Success missing") << 200 << QByteArray(R"({"Token":"t","Message":"m"})") << failed;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>ok</html>") << failed;
    QTest::newRow("server unreachable") << 0 << QByteArray() << failed;
    // An unusable success changes nothing and says that the connection failed.
    QTest::newRow("success without token") << 200 << QByteArray(R"({"Success":true,"IsAdmin":false})")
                                           << fa("connectionNotOk");
    QTest::newRow("success with a number as token") << 200 << QByteArray(R"({"Success":true,"Token":42})")
                                                    << fa("connectionNotOk");
    // The service's words never show a password back.
    QTest::newRow("message repeating the password")
        << 200 << QByteArray(R"({"Success":false,"Message":"رمز Secret-99 ضعیف است"})")
        << QStringLiteral("رمز ••• ضعیف است");
}

void RegisterTest::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    if (status)
        server.respond("/register", status, reply);
    Settings settings = settingsFor(server);
    if (!status)
        settings.cloudHost = QStringLiteral("localhost:%1").arg(ScriptedHttpServer::closedPort());
    TestApp app(settings);
    seedEarlierUser(app);
    QVERIFY(app.start());
    app.setList(boost::json::array{boost::json::object{{"Id", 1}, {"DeviceId", 5}}});
    app.state->login()->showRegister();
    typeNewAccount(app, QStringLiteral("ali@example.com"), QString(), QStringLiteral("Secret-99"),
                   QStringLiteral("Secret-99"));
    QSignalSpy registered(app.state->registration(), &RegistrationState::registerFinished);
    app.state->registration()->doRegister();
    QVERIFY(waitFor(registered));

    QCOMPARE(app.state->registration()->registerMessage(), message);
    // Nothing of the earlier user is touched (the user name the Login screen offers, the list shown) and
    // nobody is signed in.
    QCOMPARE(app.state->screen(), QStringLiteral("RegistrationPage"));
    QVERIFY(!app.state->isLoggedIn());
    QVERIFY(app.ctx.session.token().isEmpty());
    QCOMPARE(app.ctx.prefGet("AppUsername").value_or(QString()), QStringLiteral("old-user"));
    QVERIFY(!app.ctx.prefGet("AppToken"));
    QCOMPARE(app.store.list().size(), size_t(1));
    QCOMPARE(app.state->registration()->registerEmail(), QStringLiteral("ali@example.com"));
}

void RegisterTest::successWipesTheEarlierUser()
{
    ScriptedHttpServer server;
    server.respond("/register", 200, kGoodReply);
    TestApp app(settingsFor(server));
    seedEarlierUser(app);
    QVERIFY(app.start());
    // The earlier user's traces on every screen.
    app.setList(boost::json::array{boost::json::object{{"Id", 1}, {"DeviceId", 5}}});
    app.state->setSelectedDeviceId(5);
    app.state->login()->setLoginPassword(QStringLiteral("old-password"));
    app.state->profile()->setProfileVerifyBlock({QStringLiteral("codeSentPrompt")});
    app.state->profile()->setProfileCurrentPassword(QStringLiteral("old-password"));
    app.state->changePassword()->setChangeNewPassword(QStringLiteral("x"));
    app.state->exchange()->setDeviceChip(QStringLiteral("chip"));
    TextHolder *passwordBox = app.state->changePassword()->currentPasswordController();
    passwordBox->setText(QStringLiteral("kept"));

    leaveTypedVisits(app);

    app.state->login()->showRegister();
    typeNewAccount(app, QStringLiteral("new@example.com"), QStringLiteral("09121112222"),
                   QStringLiteral("Secret-99"), QStringLiteral("Secret-99"));
    QSignalSpy registered(app.state->registration(), &RegistrationState::registerFinished);
    app.state->registration()->doRegister();
    QVERIFY(waitFor(registered));

    // Signed in as the new account, on the device list.
    QVERIFY(app.state->isLoggedIn());
    QCOMPARE(app.state->currentView(), Screen::DeviceList);
    QCOMPARE(app.state->screen(), QStringLiteral("DeviceListPage"));
    QCOMPARE(app.ctx.session.token(), QStringLiteral("new-token+/="));
    QCOMPARE(app.ctx.session.username(), QStringLiteral("new@example.com"));
    // The keys of the new account are stored: the user name is the e-mail address, and the address and
    // phone it was registered with are the Profile's.
    QVERIFY(!app.ctx.prefGet(QStringLiteral("devices")));
    QCOMPARE(app.ctx.prefGet("Email").value_or(QString()), QStringLiteral("new@example.com"));
    QCOMPARE(app.ctx.prefGet("Mobile").value_or(QString()), QStringLiteral("09121112222"));
    QCOMPARE(app.ctx.prefGet("IsloggedIn").value_or(QString()), QStringLiteral("1"));
    QCOMPARE(app.ctx.prefGet("IsAdmin").value_or(QString()), QStringLiteral("false"));
    QCOMPARE(app.ctx.prefGet("AppUsername").value_or(QString()), QStringLiteral("new@example.com"));
    QCOMPARE(app.ctx.prefGet("AppToken").value_or(QString()), QStringLiteral("new-token+/="));
    // The earlier user's list, board and typed values are gone; nothing typed for the new account stays.
    QVERIFY(app.store.list().empty());
    QCOMPARE(app.state->selectedDeviceId(), qint64(0));
    QVERIFY(app.state->login()->loginPassword().isEmpty());
    QVERIFY(app.state->profile()->profileVerifyBlock().isEmpty());
    QVERIFY(app.state->profile()->profileCurrentPassword().isEmpty());
    QCOMPARE(app.state->profile()->profileEmail(), QStringLiteral("new@example.com"));
    QCOMPARE(app.state->profile()->profilePhone(), QStringLiteral("09121112222"));
    QVERIFY(app.state->changePassword()->changeNewPassword().isEmpty());
    QVERIFY(app.state->exchange()->deviceChip().isEmpty());
    app.state->show(Screen::Recovery);
    QVERIFY(!app.state->recovery()->recoveryCodeSent());
    QVERIFY(app.state->recovery()->recoveryEmail().isEmpty());
    app.state->show(Screen::DeviceDetail);
    QVERIFY(app.state->deviceDetail()->descriptionInput().isEmpty());
    app.state->show(Screen::NewDevice);
    QVERIFY(!app.state->newDevice()->newWifiSent());
    QVERIFY(app.state->registration()->registerPassword().isEmpty());
    QVERIFY(app.state->registration()->registerEmail().isEmpty());
    // The Profile's boxes hold the new account's address and phone; the password boxes are the same
    // objects, as they were.
    QCOMPARE(app.state->profile()->profileEmailController()->text(), QStringLiteral("new@example.com"));
    QCOMPARE(app.state->profile()->profilePhoneController()->text(), QStringLiteral("09121112222"));
    QCOMPARE(app.state->changePassword()->currentPasswordController(), passwordBox);
    QCOMPARE(passwordBox->text(), QStringLiteral("kept"));
    QCOMPARE(app.state->language(), QStringLiteral("fa"));
    // The Login screen starts with the address the account was registered with.
    QCOMPARE(app.state->login()->loginUsername(), QStringLiteral("new@example.com"));
    // The channel opens with the new token at once.
    QVERIFY(app.channel.socket());
    QVERIFY(app.channel.socket()->requestUrl().toString(QUrl::FullyEncoded).endsWith(
        QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("new-token+/=")))));
}

void RegisterTest::typedValuesSurviveLeavingTheScreen()
{
    ScriptedHttpServer server;
    server.respond("/register", 200, R"({"Success":false,"Message":"m"})");
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->showRegister();
    typeNewAccount(app, QStringLiteral("a@example.com"), QStringLiteral("0912"), QStringLiteral("pw1"),
                   QStringLiteral("pw2"));
    app.state->goBack();
    app.state->login()->showRegister();
    QSignalSpy registered(app.state->registration(), &RegistrationState::registerFinished);
    app.state->registration()->doRegister();
    QVERIFY(waitFor(registered));
    QCOMPARE(posts(server).size(), 1);
    QCOMPARE(posts(server).constFirst().body,
             QByteArray(R"({"Username":"a@example.com","Password":"pw1","ConfirmPassword":"pw2","Email":"a@example.com","Mobile":"0912"})"));
}

void RegisterTest::answerAfterTheUserMoved_data()
{
    QTest::addColumn<QString>("move"); // what the user does while the cloud has not answered yet
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");
    // A language switch shows the same screen in the other language: the new account is still the user's.
    QTest::newRow("language switched, made") << "language" << kGoodReply << true << "";
    QTest::newRow("language switched, not usable")
        << "language" << QByteArray(R"({"Success":true})") << false << "Connection is not OK.";
    // The user left the screen, even if only to come back: the answer is for nobody.
    QTest::newRow("left for the Login screen") << "back" << kGoodReply << false << "";
    QTest::newRow("left and came back") << "back and again" << kGoodReply << false << "";
}

void RegisterTest::answerAfterTheUserMoved()
{
    QFETCH(QString, move);
    QFETCH(QByteArray, reply);
    QFETCH(bool, signedIn);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    server.hold("/register");
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    leaveTypedVisits(app);

    app.state->login()->showRegister();
    typeNewAccount(app, QStringLiteral("new@example.com"), QStringLiteral("0912"),
                   QStringLiteral("Secret-99"), QStringLiteral("Secret-99"));
    QSignalSpy registered(app.state->registration(), &RegistrationState::registerFinished);
    app.state->registration()->doRegister();
    QVERIFY(server.waitForRequests(1));

    if (move == QLatin1String("language"))
        app.state->switchLanguage();
    if (move.startsWith(QLatin1String("back")))
        app.state->goBack();
    if (move == QLatin1String("back and again"))
        app.state->login()->showRegister();
    QVERIFY(server.releaseHeld(200, reply));
    QVERIFY(waitFor(registered));

    QCOMPARE(app.state->isLoggedIn(), signedIn);
    QCOMPARE(app.ctx.session.token(), signedIn ? QStringLiteral("new-token+/=") : QString());
    QCOMPARE(app.ctx.prefGet("AppToken").value_or(QString()),
             signedIn ? QStringLiteral("new-token+/=") : QString());
    QCOMPARE(app.state->registration()->registerMessage(), message);
    if (signedIn) {
        QCOMPARE(app.state->screen(), QStringLiteral("DeviceListPage"));
        QCOMPARE(app.state->profile()->profileEmail(), QStringLiteral("new@example.com"));
        QVERIFY(app.channel.socket());
    } else {
        QCOMPARE(app.state->screen(), move == QLatin1String("back") ? QStringLiteral("LoginPage")
                                                                    : QStringLiteral("RegistrationPage"));
    }
}

QTEST_MAIN(RegisterTest)
#include "tst_register.moc"
