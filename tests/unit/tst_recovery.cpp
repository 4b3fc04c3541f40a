// Password recovery: the three stages, what each sends, what each stage's message line shows, and the
// fields that are required.
#include "support/CloudFixture.h"
#include "support/TestApp.h"

#include <QTest>

namespace {

// All three stages accept the same reply: Success true is enough, and no other member is needed.
const QByteArray kOk = R"({"Success":true})";

// The action is a pointer to a RecoveryState member, so one helper serves all three stages. The
// tests read messages and flags right after it, so it must return only once the action has ended.
template<typename Action>
void run(TestApp &app, Action action)
{
    QVERIFY(finishes(app.state->recovery(), action));
}

} // namespace

// None of these tests seeds a login. Each starts signed out and reaches the recovery screen from
// the Login screen, as a user without a password would.
class RecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screen();
    void stagesAndBodies();
    void emptyFields();
    void failures_data();
    void failures();
    void rejectedPinHidesThePasswordStage();
    void afterSuccessTheAddressMustBeTypedAgain();
};

// Nothing is sent here, so the client runs without a scripted server. Going back leads to the
// Login screen, since nobody is signed in.
void RecoveryTest::screen()
{
    TestApp app;
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    QCOMPARE(app.state->screen(), QStringLiteral("RecoveryPage"));
    QCOMPARE(app.state->appBarActions(), QStringList{QStringLiteral("back")});
    app.state->backRequested();
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
}

// Walks through the three stages in order with one client, because each later request repeats what
// was typed in the earlier ones.
void RecoveryTest::stagesAndBodies()
{
    ScriptedHttpServer server;
    server.respond("/forgetpassword", 200, kOk);
    server.respond("/verifypin", 200, kOk);
    server.respond("/setnewpassword", 200, kOk);
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();
    QVERIFY(!r->recoveryCodeSent());

    r->setRecoveryEmail(QStringLiteral("ali@example.com"));
    run(app, &RecoveryState::sendCode);
    QVERIFY(r->recoveryCodeSent());
    // An accepted address opens only the code stage; the password stage has to wait for the code.
    QVERIFY(!r->recoveryPinVerified());
    QCOMPARE(r->recoveryEmailMessage(), fa("recoveryEmailSent"));

    // The address edited after the code was sent is the one that goes with the code.
    r->setRecoveryEmail(QStringLiteral("ALI@example.com"));
    r->setRecoveryPinCode(QStringLiteral("012345"));
    run(app, &RecoveryState::verifyPin);
    QVERIFY(r->recoveryPinVerified());
    QCOMPARE(r->recoveryPinMessage(), fa("pinCodeVerified"));

    // The two passwords differ in their last digit on purpose. They are sent exactly as typed,
    // without being compared first, and the outcome follows the server's reply, which is a success
    // here.
    r->setRecoveryNewPassword(QStringLiteral("نو-رمز1"));
    r->setRecoveryConfirmPassword(QStringLiteral("نو-رمز2"));
    run(app, &RecoveryState::setNewPassword);
    QCOMPARE(r->recoveryPasswordMessage(), fa("passwordChangedSuccessfully"));

    const auto &requests = posts(server);
    QCOMPARE(requests.size(), 3);
    for (const auto &request : requests) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    }
    QCOMPARE(requests.at(0).target, QByteArray("/forgetpassword"));
    QCOMPARE(requests.at(0).body, QByteArray(R"({"Email":"ali@example.com"})"));
    QCOMPARE(requests.at(1).target, QByteArray("/verifypin"));
    // The code travels as text: as a number, 012345 would lose its leading zero.
    QCOMPARE(requests.at(1).body, QByteArray(R"({"Email":"ALI@example.com","PinCode":"012345"})"));
    QCOMPARE(requests.at(2).target, QByteArray("/setnewpassword"));
    // The last request carries the address and the code again along with the passwords. There is
    // no token in it, as no one is signed in.
    const QByteArray expected1 = QStringLiteral(R"({"NewPassword":"نو-رمز1","ConfirmNewPassword":"نو-رمز2","Email":"ALI@example.com","PinCode":"012345"})").toUtf8();
    QCOMPARE(requests.at(2).body, expected1);
    // A successful change does not sign in and does not leave the screen; the stages stay.
    QVERIFY(!app.state->isLoggedIn());
    QCOMPARE(app.state->screen(), QStringLiteral("RecoveryPage"));
    QVERIFY(r->recoveryCodeSent() && r->recoveryPinVerified());
    // Everything typed is emptied after the change, although the flags of both stages stay set.
    QVERIFY(r->recoveryNewPassword().isEmpty() && r->recoveryConfirmPassword().isEmpty());
    QVERIFY(r->recoveryEmail().isEmpty() && r->recoveryPinCode().isEmpty());
}

// Calls each stage directly, without passing the one before, because the checks for empty fields
// do not depend on the stage flags. All of them must stop before sending.
void RecoveryTest::emptyFields()
{
    ScriptedHttpServer server;
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();

    run(app, &RecoveryState::sendCode);
    // The stage's line and the field's error are different texts for a missing address, while a
    // missing code gives the same text in both places.
    QCOMPARE(r->recoveryEmailMessage(), fa("invalidCredentials"));
    QCOMPARE(r->fieldErrors().value("recoveryEmail").toString(), fa("emailEmpty"));

    run(app, &RecoveryState::verifyPin);
    QCOMPARE(r->recoveryPinMessage(), fa("pinCodeEmpty"));
    QCOMPARE(r->fieldErrors().value("recoveryPinCode").toString(), fa("pinCodeEmpty"));

    // With one of the two passwords filled in, only the other may be flagged.
    r->setRecoveryNewPassword(QStringLiteral("Secret-99"));
    run(app, &RecoveryState::setNewPassword);
    QCOMPARE(r->recoveryPasswordMessage(), fa("passwordsCannotBeEmpty"));
    QCOMPARE(r->fieldErrors().value("recoveryConfirmPassword").toString(), fa("confirmNewPasswordEmpty"));
    QVERIFY(!r->fieldErrors().contains("recoveryNewPassword"));
    // Now both are empty, so the new password is flagged as well. Together with the address, the
    // code and the confirmation this makes the four errors counted below.
    r->setRecoveryNewPassword(QString());
    run(app, &RecoveryState::setNewPassword);
    QCOMPARE(r->fieldErrors().value("recoveryNewPassword").toString(), fa("newPasswordEmpty"));
    // Each stage's check leaves the other stages' messages as they are.
    QCOMPARE(r->fieldErrors().size(), 4);
    QVERIFY(posts(server).isEmpty());

    // Typing in a field removes its error at once, without waiting for the next press.
    r->setRecoveryEmail(QStringLiteral("a@example.com"));
    QVERIFY(!r->fieldErrors().contains("recoveryEmail"));
}

// Seven kinds of failure for each of the three requests, and one row for masking: 22 rows. Every
// row expects some text, either the server's own or the general one for a failed connection.
void RecoveryTest::failures_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status"); // 0: no server
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    const QByteArray refused = R"({"Success":false,"Message":"کد وارد شده درست نیست."})";
    const QString refusal = QStringLiteral("کد وارد شده درست نیست.");
    for (const char *path : {"/forgetpassword", "/verifypin", "/setnewpassword"}) {
        const QByteArray p(path);
        QTest::newRow((p + ": Success false").constData()) << p << 200 << refused << refusal;
        // Success as the text "yes" does not count as true, so the stage fails, but its message is
        // still shown. The profile requests differ here: they show a message only for a real
        // false.
        QTest::newRow((p + ": Success as text").constData())
            << p << 200 << QByteArray(R"({"Success":"yes","Message":"m"})") << "m";
        // Without words of the cloud's, the stage says that the connection failed: no press goes unanswered.
        const QString failed = fa("connectionNotOk");
        QTest::newRow((p + ": no message").constData()) << p << 200 << QByteArray(R"({"Success":false})") << failed;
        QTest::newRow((p + ": message not text").constData())
            << p << 200 << QByteArray(R"({"Success":false,"Message":1})") << failed;
        // The body is the same refusal as in the first row, but with status 500 its words are not
        // used.
        QTest::newRow((p + ": 500").constData()) << p << 500 << refused << failed;
        QTest::newRow((p + ": not JSON").constData()) << p << 200 << QByteArray("nope") << failed;
        QTest::newRow((p + ": unreachable").constData()) << p << 0 << QByteArray() << failed;
    }
    // The code in the message is the one typed in the test, 123456, and it is shown as three dots.
    // Both places have to use the same code.
    QTest::newRow("a message repeating the code is masked")
        << QByteArray("/verifypin") << 200 << QByteArray(R"({"Success":false,"Message":"کد 123456 درست نیست"})")
        << QStringLiteral("کد ••• درست نیست");
}

void RecoveryTest::failures()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    if (status)
        server.respond(path, status, reply);
    // The host has to be changed before the client is built, since the client receives the
    // settings in its constructor. For status 0 it points at a closed port, so no server answers.
    Settings settings = settingsFor(server);
    if (!status)
        settings.cloudHost = QStringLiteral("localhost:%1").arg(ScriptedHttpServer::closedPort());
    TestApp app(settings);
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();
    // All four fields are filled for every path, so that no check for empty fields stops the press
    // before it reaches the server.
    r->setRecoveryEmail(QStringLiteral("a@example.com"));
    r->setRecoveryPinCode(QStringLiteral("123456"));
    r->setRecoveryNewPassword(QStringLiteral("Secret-99"));
    r->setRecoveryConfirmPassword(QStringLiteral("Secret-99"));
    // The stage before the one under test has been passed.
    if (path != "/forgetpassword")
        r->setRecoveryCodeSent(true);
    if (path == "/setnewpassword")
        r->setRecoveryPinVerified(true);

    if (path == "/forgetpassword") {
        run(app, &RecoveryState::sendCode);
        QCOMPARE(r->recoveryEmailMessage(), message);
        // Without an accepted address the code stage must stay closed, whatever the kind of
        // failure.
        QCOMPARE(r->recoveryCodeSent(), false);
    } else if (path == "/verifypin") {
        run(app, &RecoveryState::verifyPin);
        QCOMPARE(r->recoveryPinMessage(), message);
        QVERIFY(!r->recoveryPinVerified());
    } else {
        run(app, &RecoveryState::setNewPassword);
        QCOMPARE(r->recoveryPasswordMessage(), message);
        // A failed password change does not undo the verified code, so the user can try another
        // password straight away.
        QVERIFY(r->recoveryPinVerified());
    }
    // Nothing that was typed is lost.
    QCOMPARE(r->recoveryEmail(), QStringLiteral("a@example.com"));
    QCOMPARE(r->recoveryNewPassword(), QStringLiteral("Secret-99"));
}

// Verifies one code, then has a second one refused. The flag must follow the latest reply and not
// stay set from the earlier success.
void RecoveryTest::rejectedPinHidesThePasswordStage()
{
    ScriptedHttpServer server;
    server.respond("/verifypin", 200, kOk);
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();
    // Set directly to skip the first stage, so /forgetpassword needs no reply here.
    r->setRecoveryCodeSent(true);
    r->setRecoveryEmail(QStringLiteral("a@example.com"));
    r->setRecoveryPinCode(QStringLiteral("111111"));
    run(app, &RecoveryState::verifyPin);
    QVERIFY(r->recoveryPinVerified());
    // From here on the same path answers with a refusal, which the next press receives.
    server.respond("/verifypin", 200, R"({"Success":false,"Message":"منقضی"})");
    r->setRecoveryPinCode(QStringLiteral("222222"));
    run(app, &RecoveryState::verifyPin);
    QVERIFY(!r->recoveryPinVerified());
    // Only the password stage closes. The code stage stays open, so that another code can be
    // typed.
    QVERIFY(r->recoveryCodeSent());
    QCOMPARE(r->recoveryPinMessage(), QStringLiteral("منقضی"));
}

// The successful change empties the address, so the next request for a code finds none and stops
// at the check for empty fields.
void RecoveryTest::afterSuccessTheAddressMustBeTypedAgain()
{
    ScriptedHttpServer server;
    server.respond("/setnewpassword", 200, kOk);
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();
    r->setRecoveryCodeSent(true);
    r->setRecoveryPinVerified(true);
    r->setRecoveryEmail(QStringLiteral("a@example.com"));
    r->setRecoveryPinCode(QStringLiteral("111111"));
    r->setRecoveryNewPassword(QStringLiteral("Secret-99"));
    r->setRecoveryConfirmPassword(QStringLiteral("Secret-99"));
    run(app, &RecoveryState::setNewPassword);
    run(app, &RecoveryState::sendCode);
    QCOMPARE(r->recoveryEmailMessage(), fa("invalidCredentials"));
    // The only request is the password change itself; the press for a new code sent nothing.
    QCOMPARE(posts(server).size(), 1);
}

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
