// Profile and password change: what each request carries, the dialogs and message lines of their
// failures, what a verified profile keeps, and the channel that moves to the new token.
#include "support/CloudFixture.h"
#include "support/TestApp.h"


#include <QTest>

namespace {

// A client signed in as ali, on the Profile screen entered from the drawer.
struct SignedIn
{
    // Signs in from stored preferences instead of a login request, so the first request a test's
    // server receives is the one under test. The drawer item defaults to Profile, and the password
    // tests pass "ChangePassword" instead.
    explicit SignedIn(const ScriptedHttpServer &server, const QString &view = QStringLiteral("Profile"))
        : app(settingsFor(server))
    {
        // The stored login has to be in place before start(), because the tests expect to be
        // signed in as soon as it returns. The same values come back later as expectations:
        // "old-token" in every request body, and the Mobile number as the phone.
        app.seedPreferences({{"IsloggedIn", "1"},
                             {"AppUsername", "ali@example.com"},
                             {"AppToken", "old-token"},
                             {"Email", "ali@example.com"},
                             {"Mobile", "09120000000"}});
        ok = app.start() && app.state->isLoggedIn();
        // The spy is made before the drawer item is opened, so a signal emitted during the call
        // itself is still counted.
        QSignalSpy tapped(app.state.get(), &PageRouter::drawerItemOpened);
        app.state->openDrawerItem(view);
        // If start-up already failed, the && skips the wait, and ok stays false.
        ok = ok && waitFor(tapped);
    }
    TestApp app;
    // True only when start-up ended signed in and the drawer item was opened. A constructor cannot
    // end the test that builds it, so the outcome is kept here and each test checks it before
    // anything else.
    bool ok = false;
    ProfileState *profile() { return app.state->profile(); }
    ChangePasswordState *change() { return app.state->changePassword(); }
};

// Presses one of the state's buttons and waits until its action has ended.
template<typename State>
void run(State *state, void (State::*action)(), void (State::*finished)())
{
    // Listening starts before the press. An action that stops at an empty field may end without
    // any network round trip, and a spy made afterwards could miss that signal.
    QSignalSpy ended(state, finished);
    (state->*action)();
    // A failed check returns from this helper only. The test is marked as failed, but the calling
    // function goes on to its next line.
    QVERIFY(waitFor(ended));
}

} // namespace

// Each test builds its own server and client, so no state passes from one test or data row to the
// next. The server is declared before the client and is therefore destroyed after it. A slot
// ending in _data supplies the rows for the slot of the same name.
class ProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screens();
    void profileRestoredFromTheStore();
    void saveProfileBody();
    void profileEmptyFields_data();
    void profileEmptyFields();
    void profileFailures_data();
    void profileFailures();
    void verifyCodeEmpty();
    void verifySuccess();
    void verifyReplyCheckedBeforeAnyWrite_data();
    void verifyReplyCheckedBeforeAnyWrite();
    void changePasswordBodyAndSuccess();
    void changePasswordFailures_data();
    void changePasswordFailures();
    void drawerEmptiesThePasswordBoxes();
};

// Leaves the Profile page with goBack() and the ChangePassword page with backRequested(). Both
// ways have to end on the device list, whichever page was open.
void ProfileTest::screens()
{
    ScriptedHttpServer server;
    SignedIn s(server);
    QVERIFY(s.ok);
    QCOMPARE(s.app.state->screen(), QStringLiteral("ProfilePage"));
    QCOMPARE(s.app.state->appBarActions(), QStringList{QStringLiteral("back")});
    s.app.state->goBack();
    QCOMPARE(s.app.state->screen(), QStringLiteral("DeviceListPage"));
    // The spy inside SignedIn ended with its constructor, so this second drawer tap needs one of
    // its own.
    QSignalSpy tapped(s.app.state.get(), &PageRouter::drawerItemOpened);
    s.app.state->openDrawerItem(QStringLiteral("ChangePassword"));
    QVERIFY(waitFor(tapped));
    QCOMPARE(s.app.state->screen(), QStringLiteral("ChangePasswordPage"));
    QCOMPARE(s.app.state->appBarActions(), QStringList{QStringLiteral("back")});
    s.app.state->backRequested();
    QCOMPARE(s.app.state->screen(), QStringLiteral("DeviceListPage"));
}

// No reply is scripted, because both values must come from the preferences alone: the phone is
// read from "Mobile". The e-mail is checked in the state and the phone in the text of its box.
void ProfileTest::profileRestoredFromTheStore()
{
    ScriptedHttpServer server;
    SignedIn s(server);
    QVERIFY(s.ok);
    QCOMPARE(s.profile()->profileEmail(), QStringLiteral("ali@example.com"));
    QCOMPARE(s.profile()->profilePhoneController()->text(), QStringLiteral("09120000000"));
}

// Compares the whole body byte by byte, so the order of the JSON members and their escaping are
// part of what is tested, not only their values.
void ProfileTest::saveProfileBody()
{
    ScriptedHttpServer server;
    server.respond("/saveprofile", 200, R"({"Success":true})");
    SignedIn s(server);
    QVERIFY(s.ok);
    s.profile()->setProfileCurrentPassword(QStringLiteral("cur\"pw"));
    s.profile()->setProfileEmail(QStringLiteral("علی@example.com"));
    run(s.profile(), &ProfileState::saveProfile, &ProfileState::saveProfileFinished);

    QCOMPARE(posts(server).size(), 1);
    const auto request = posts(server).constFirst();
    QCOMPARE(request.target, QByteArray("/saveprofile"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    // The first request after start-up sends the empty code.
    const QByteArray expected1 = QStringLiteral(R"({"CurrentPassword":"cur\"pw","Email":"علی@example.com","Phone":"09120000000","VerifyCode":"","Token":"old-token"})").toUtf8();
    QCOMPARE(request.body, expected1);
    // A successful first save does not finish the change. It only brings up the three parts of the
    // verification block, and without a dialog.
    QCOMPARE(s.profile()->profileVerifyBlock(),
             (QStringList{"codeSentPrompt", "verifyCode", "saveButton"}));
    QVERIFY(s.app.dialogs.shown.isEmpty());

    // Asking again while a code is pending sends the code typed so far.
    s.profile()->setProfileVerifyCode(QStringLiteral("12"));
    // The second press adds a second request and does not replace the first, so the code is looked
    // for in at(1).
    run(s.profile(), &ProfileState::saveProfile, &ProfileState::saveProfileFinished);
    QVERIFY(posts(server).at(1).body.contains(R"("VerifyCode":"12")"));
}

// The last column names the fields that must carry an error. A field that was filled in must not
// appear there, as the test compares the complete set of keys.
void ProfileTest::profileEmptyFields_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("flagged");
    QTest::newRow("no current password") << "" << "a@example.com" << "0912" << QStringList{"profileCurrentPassword"};
    QTest::newRow("no phone") << "pw" << "a@example.com" << "" << QStringList{"profilePhone"};
    QTest::newRow("nothing") << "" << "" << "" << QStringList{"profileCurrentPassword", "profileEmail", "profilePhone"};
}

void ProfileTest::profileEmptyFields()
{
    QFETCH(QString, password);
    QFETCH(QString, email);
    QFETCH(QString, phone);
    QFETCH(QStringList, flagged);
    ScriptedHttpServer server;
    // The server would accept the request, so only the check made before sending can explain an
    // empty list of posts.
    server.respond("/saveprofile", 200, R"({"Success":true})");
    SignedIn s(server);
    QVERIFY(s.ok);
    // The answer is queued before the press because the dialog comes up while the action is still
    // running.
    s.app.dialogs.queueAnswer(QStringLiteral("OK"));
    s.profile()->setProfileCurrentPassword(password);
    s.profile()->setProfileEmail(email);
    s.profile()->setProfilePhone(phone);
    run(s.profile(), &ProfileState::saveProfile, &ProfileState::saveProfileFinished);
    QVERIFY(posts(server).isEmpty());
    QCOMPARE(s.app.dialogs.shown.size(), 1);
    QCOMPARE(s.app.dialogs.shown.constFirst().title, fa("errorTitle"));
    QCOMPARE(s.app.dialogs.shown.constFirst().message, fa("fieldsCannotBeEmpty"));
    // The order of the keys carries no meaning, so both lists are sorted before they are compared.
    // QFETCH made a copy of the row's list, so sorting it leaves the table as it was.
    QStringList keys = s.profile()->fieldErrors().keys();
    keys.sort();
    flagged.sort();
    QCOMPARE(keys, flagged);
    // The dialog speaks of empty fields in general, while each field's own error names what is
    // missing there. These texts are checked only in the rows that flag the field.
    if (flagged.contains("profilePhone"))
        QCOMPARE(s.profile()->fieldErrors().value("profilePhone").toString(), fa("phoneEmpty"));
    if (flagged.contains("profileCurrentPassword"))
        QCOMPARE(s.profile()->fieldErrors().value("profileCurrentPassword").toString(), fa("currentPasswordEmpty"));
}

// Gives both requests the same six kinds of failure, twelve rows in all. Only a boolean false with
// a text message leads to a dialog; every other kind ends silently.
void ProfileTest::profileFailures_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("title"); // empty: no dialog
    QTest::addColumn<QString>("message");
    for (const char *path : {"/saveprofile", "/saveverifyprofile"}) {
        const QByteArray p(path);
        // The two requests use different title texts for the same kind of refusal: "errorTitle"
        // when saving, "error" when verifying.
        const QString title = fa(p == "/saveprofile" ? "errorTitle" : "error");
        // The path is part of the row name, which keeps the names apart when the loop adds the
        // same rows for the second request.
        QTest::newRow((p + ": Success false").constData())
            << p << 200 << QByteArray(R"({"Success":false,"Message":"رمز عبور فعلی اشتباه است."})") << title
            << QStringLiteral("رمز عبور فعلی اشتباه است.");
        // Null is neither true nor false, so the reply counts as no success, and its message "m"
        // is not shown either.
        QTest::newRow((p + ": Success other").constData())
            << p << 200 << QByteArray(R"({"Success":null,"Message":"m"})") << "" << "";
        // The body claims success, but the status decides: a 500 must not bring up the
        // verification block or store anything.
        QTest::newRow((p + ": 500").constData()) << p << 500 << QByteArray(R"({"Success":true})") << "" << "";
        QTest::newRow((p + ": not JSON").constData()) << p << 200 << QByteArray("<x>") << "" << "";
        // Status 0 is this table's own mark for a dropped connection; the test turns it into a cut
        // reply.
        QTest::newRow((p + ": connection dropped").constData()) << p << 0 << QByteArray() << "" << "";
        // The reply repeats the token seeded by SignedIn and the password "pw-1" typed in the
        // test. Each is replaced by three dots before the dialog shows the text, so "old-token /
        // pw-1 rejected" becomes "••• / ••• rejected". If either value changes in one place, it
        // has to change here too.
        QTest::newRow((p + ": message with the token and the password").constData())
            << p << 200 << QByteArray(R"({"Success":false,"Message":"old-token / pw-1 rejected"})") << title
            << QStringLiteral("••• / ••• rejected");
    }
}

void ProfileTest::profileFailures()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, title);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    if (status)
        server.respond(path, status, reply);
    else
        server.respond(path, ScriptedHttpServer::Response::cut()); // no answer: the connection drops
    SignedIn s(server);
    QVERIFY(s.ok);
    // Queued for every row, though the rows with an empty title expect no dialog and leave it
    // unused.
    s.app.dialogs.queueAnswer(QStringLiteral("OK"));
    s.profile()->setProfileCurrentPassword(QStringLiteral("pw-1"));
    // saveVerify sends nothing while the code is empty, so a code is needed for its rows to reach
    // the server.
    s.profile()->setProfileVerifyCode(QStringLiteral("123456"));
    if (path == "/saveprofile") {
        run(s.profile(), &ProfileState::saveProfile, &ProfileState::saveProfileFinished);
        // The block appears only after an accepted save, so no kind of failure may bring it up.
        QVERIFY(s.profile()->profileVerifyBlock().isEmpty());
    } else {
        // The block is set directly instead of through a first save, which leaves
        // /saveverifyprofile as the only request to script.
        s.profile()->setProfileVerifyBlock({"codeSentPrompt", "verifyCode", "saveButton"});
        run(s.profile(), &ProfileState::saveVerify, &ProfileState::saveVerifyFinished);
        // After a failed verification the block stays, so the code can be entered again. The token
        // is checked both in the session and in the preferences, because a success writes to both.
        QCOMPARE(s.profile()->profileVerifyBlock().size(), 3);
        QCOMPARE(s.app.ctx.session.token(), QStringLiteral("old-token"));
        QCOMPARE(s.app.ctx.prefGet("AppToken").value_or(QString()), QStringLiteral("old-token"));
    }
    if (title.isEmpty()) {
        QVERIFY(s.app.dialogs.shown.isEmpty());
    } else {
        QCOMPARE(s.app.dialogs.shown.size(), 1);
        QCOMPARE(s.app.dialogs.shown.constFirst().title, title);
        QCOMPARE(s.app.dialogs.shown.constFirst().message, message);
    }
    // The password outlives every failure in the table, so the user can press again without
    // retyping it. Only a verified save empties it.
    QCOMPARE(s.profile()->profileCurrentPassword(), QStringLiteral("pw-1"));
}

// No current password has been typed here either, yet the dialog speaks of the code: that is the
// message a missing code has to give.
void ProfileTest::verifyCodeEmpty()
{
    ScriptedHttpServer server;
    SignedIn s(server);
    QVERIFY(s.ok);
    s.app.dialogs.queueAnswer(QStringLiteral("OK"));
    s.profile()->setProfileVerifyBlock({"codeSentPrompt", "verifyCode", "saveButton"});
    run(s.profile(), &ProfileState::saveVerify, &ProfileState::saveVerifyFinished);
    QVERIFY(posts(server).isEmpty());
    QCOMPARE(s.app.dialogs.shown.size(), 1);
    QCOMPARE(s.app.dialogs.shown.constFirst().title, fa("errorTitle"));
    QCOMPARE(s.app.dialogs.shown.constFirst().message, fa("verifyCodeEmpty"));
    // The field carries the same text as the dialog, unlike the empty profile fields, whose own
    // texts differ from the dialog's.
    QCOMPARE(s.profile()->fieldErrors().value("profileVerifyCode").toString(), fa("verifyCodeEmpty"));
}

// Follows one verified change through everything it touches: session, preferences, both screens'
// password fields, the Login screen's user name and the channel.
void ProfileTest::verifySuccess()
{
    ScriptedHttpServer server;
    server.respond("/saveverifyprofile", 200, R"({"Success":true,"Username":"reza@example.com","Token":"new-token"})");
    SignedIn s(server);
    QVERIFY(s.ok);
    // Kept only to be compared with the later socket. It is not dereferenced after the save, when
    // the old channel may be gone. It has to exist at this point, or the comparison would prove
    // nothing.
    ChannelSocket *oldChannel = s.app.channel.socket();
    QVERIFY(oldChannel);
    s.app.dialogs.queueAnswer(QStringLiteral("OK"));
    s.profile()->setProfileVerifyBlock({"codeSentPrompt", "verifyCode", "saveButton"});
    // These boxes belong to the other screen. They are filled so that the test can see a verified
    // profile empty them as well.
    s.change()->currentPasswordController()->setText(QStringLiteral("pw-1"));
    s.change()->newPasswordController()->setText(QStringLiteral("x"));
    s.profile()->setProfileCurrentPassword(QStringLiteral("pw-1"));
    s.profile()->setProfileEmail(QStringLiteral("reza@example.com"));
    s.profile()->setProfilePhone(QStringLiteral("09351111111"));
    s.profile()->setProfileVerifyCode(QStringLiteral("654321"));
    run(s.profile(), &ProfileState::saveVerify, &ProfileState::saveVerifyFinished);

    // The request still carries the old token, as the new one is known only from its reply.
    QCOMPARE(posts(server).constFirst().body,
             QByteArray(R"({"CurrentPassword":"pw-1","Email":"reza@example.com","Phone":"09351111111","VerifyCode":"654321","Token":"old-token"})"));
    // User name and token must change together in the session and in the preferences, so that the
    // next start signs in with the same pair that is in use now.
    QCOMPARE(s.app.ctx.session.username(), QStringLiteral("reza@example.com"));
    QCOMPARE(s.app.ctx.session.token(), QStringLiteral("new-token"));
    QCOMPARE(s.app.ctx.prefGet("AppUsername").value_or(QString()), QStringLiteral("reza@example.com"));
    QCOMPARE(s.app.ctx.prefGet("AppToken").value_or(QString()), QStringLiteral("new-token"));
    QCOMPARE(s.app.ctx.prefGet("Email").value_or(QString()), QStringLiteral("reza@example.com"));
    // The reply holds no phone number, so the stored one can only be what was typed in the field.
    QCOMPARE(s.app.ctx.prefGet("Mobile").value_or(QString()), QStringLiteral("09351111111"));
    QCOMPARE(s.app.dialogs.shown.size(), 1);
    QCOMPARE(s.app.dialogs.shown.constFirst().title, fa("success"));
    QCOMPARE(s.app.dialogs.shown.constFirst().message, fa("profileSavedSuccessfully"));
    QVERIFY(s.profile()->profileVerifyBlock().isEmpty());
    QVERIFY(s.profile()->profileCurrentPassword().isEmpty());
    QVERIFY(s.change()->currentPasswordController()->text().isEmpty());
    QVERIFY(s.change()->newPasswordController()->text().isEmpty());
    // The fields keep the saved values; the Login screen would start with the new user name.
    QCOMPARE(s.profile()->profileEmail(), QStringLiteral("reza@example.com"));
    QCOMPARE(s.app.state->login()->loginUsername(), QStringLiteral("reza@example.com"));
    // The channel of the old token is closed and a new one opened with the new token, at once.
    QVERIFY(s.app.channel.socket());
    QVERIFY(s.app.channel.socket() != oldChannel);
    // The address of the new socket must end with the new token, which rules out a reconnection
    // that still used the old one.
    QVERIFY(s.app.channel.socket()->requestUrl().toString().endsWith(QStringLiteral("token=new-token")));
}

// Every row says Success true but lacks a usable user name or token: one is absent, null or a
// number. The other value is always valid, which makes a half-applied reply visible.
void ProfileTest::verifyReplyCheckedBeforeAnyWrite_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no user name") << QByteArray(R"({"Success":true,"Token":"new-token"})");
    QTest::newRow("no token") << QByteArray(R"({"Success":true,"Username":"reza"})");
    QTest::newRow("token not text") << QByteArray(R"({"Success":true,"Username":"reza","Token":7})");
    QTest::newRow("user name not text") << QByteArray(R"({"Success":true,"Username":null,"Token":"t"})");
}

// Both values have to be checked before either is kept. In the row "no token" the name "reza" is
// usable, but storing it would pair a new user name with the old token.
void ProfileTest::verifyReplyCheckedBeforeAnyWrite()
{
    QFETCH(QByteArray, reply);
    ScriptedHttpServer server;
    server.respond("/saveverifyprofile", 200, reply);
    SignedIn s(server);
    QVERIFY(s.ok);
    ChannelSocket *channel = s.app.channel.socket();
    s.profile()->setProfileVerifyBlock({"codeSentPrompt", "verifyCode", "saveButton"});
    s.profile()->setProfileCurrentPassword(QStringLiteral("pw"));
    s.profile()->setProfileVerifyCode(QStringLiteral("1"));
    run(s.profile(), &ProfileState::saveVerify, &ProfileState::saveVerifyFinished);
    // One request did go out, so the unchanged values below are the result of refusing the reply,
    // not of a press that sent nothing.
    QCOMPARE(posts(server).size(), 1);
    QCOMPARE(s.app.ctx.session.username(), QStringLiteral("ali@example.com"));
    QCOMPARE(s.app.ctx.session.token(), QStringLiteral("old-token"));
    QCOMPARE(s.app.ctx.prefGet("AppUsername").value_or(QString()), QStringLiteral("ali@example.com"));
    QCOMPARE(s.app.ctx.prefGet("AppToken").value_or(QString()), QStringLiteral("old-token"));
    QCOMPARE(s.profile()->profileVerifyBlock().size(), 3);
    QVERIFY(s.app.dialogs.shown.isEmpty());
    // The same socket as before: a refused reply must not make the channel reconnect.
    QCOMPARE(s.app.channel.socket(), channel);
}

void ProfileTest::changePasswordBodyAndSuccess()
{
    ScriptedHttpServer server;
    server.respond("/changepassword", 200, R"({"Success":true})");
    SignedIn s(server, QStringLiteral("ChangePassword"));
    QVERIFY(s.ok);
    ChangePasswordState *c = s.change();
    // The text of the box and the typed value in the state are set separately, so that the checks
    // below can see a success empty both.
    c->currentPasswordController()->setText(QStringLiteral("old"));
    c->setChangeCurrentPassword(QStringLiteral("old"));
    c->setChangeNewPassword(QStringLiteral("رمز-نو-1"));
    c->setChangeConfirmPassword(QStringLiteral("رمز-نو-1"));
    run(c, &ChangePasswordState::changePassword, &ChangePasswordState::changePasswordFinished);
    QCOMPARE(posts(server).size(), 1);
    const auto request = posts(server).constFirst();
    QCOMPARE(request.target, QByteArray("/changepassword"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    // The new password and its confirmation go out as plain UTF-8, and the member order is fixed,
    // as the comparison covers the whole body.
    const QByteArray expected2 = QStringLiteral(R"({"CurrentPassword":"old","NewPassword":"رمز-نو-1","ConfirmNewPassword":"رمز-نو-1","Token":"old-token"})").toUtf8();
    QCOMPARE(request.body, expected2);
    QCOMPARE(c->changePasswordMessage(), fa("passwordChangedSuccessfully"));
    QVERIFY(c->currentPasswordController()->text().isEmpty());
    QVERIFY(c->changeCurrentPassword().isEmpty() && c->changeNewPassword().isEmpty()
            && c->changeConfirmPassword().isEmpty());
    // Still signed in with the same token; a second press says the fields are empty.
    QCOMPARE(s.app.ctx.session.token(), QStringLiteral("old-token"));
    run(c, &ChangePasswordState::changePassword, &ChangePasswordState::changePasswordFinished);
    QCOMPARE(c->changePasswordMessage(), fa("passwordsCannotBeEmpty"));
    // The success emptied all three fields, so the second press flags each of them and stops
    // before sending; the number of posts stays at one.
    QCOMPARE(c->fieldErrors().size(), 3);
    QCOMPARE(c->fieldErrors().value("changeNewPassword").toString(), fa("newPasswordEmpty"));
    QCOMPARE(c->fieldErrors().value("changeConfirmPassword").toString(), fa("confirmNewPasswordEmpty"));
    QCOMPARE(c->fieldErrors().value("changeCurrentPassword").toString(), fa("currentPasswordEmpty"));
    QCOMPARE(posts(server).size(), 1);
}

// An empty message column means that the line on the page stays empty. This page has no general
// words for a failed connection, unlike the recovery stages.
void ProfileTest::changePasswordFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("Success false") << 200 << QByteArray(R"({"Success":false,"Message":"کوتاه است"})")
                                   << QStringLiteral("کوتاه است");
    // The number 1 does not count as true, and it does not count as a refusal either, so the
    // message "m" is not shown.
    QTest::newRow("Success other") << 200 << QByteArray(R"({"Success":1,"Message":"m"})") << "";
    QTest::newRow("Success false, message not text") << 200 << QByteArray(R"({"Success":false,"Message":[]})") << "";
    QTest::newRow("500") << 500 << QByteArray(R"({"Success":true})") << "";
    QTest::newRow("not JSON") << 200 << QByteArray("") << "";
    // The masked word is the new password typed in the test, "New-pw-1", so the two have to be
    // kept the same.
    QTest::newRow("message with the new password") << 200
                                                   << QByteArray(R"({"Success":false,"Message":"New-pw-1 is weak"})")
                                                   << QStringLiteral("••• is weak");
}

void ProfileTest::changePasswordFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    server.respond("/changepassword", status, reply);
    SignedIn s(server, QStringLiteral("ChangePassword"));
    QVERIFY(s.ok);
    ChangePasswordState *c = s.change();
    c->setChangeCurrentPassword(QStringLiteral("old"));
    c->setChangeNewPassword(QStringLiteral("New-pw-1"));
    c->setChangeConfirmPassword(QStringLiteral("New-pw-1"));
    run(c, &ChangePasswordState::changePassword, &ChangePasswordState::changePasswordFinished);
    QCOMPARE(c->changePasswordMessage(), message);
    // The fields stay as typed.
    QCOMPARE(c->changeCurrentPassword(), QStringLiteral("old"));
    QCOMPARE(c->changeNewPassword(), QStringLiteral("New-pw-1"));
    QCOMPARE(c->changeConfirmPassword(), QStringLiteral("New-pw-1"));
    // This page reports in its own message line, never in a dialog, which is why no answer is
    // queued here.
    QVERIFY(s.app.dialogs.shown.isEmpty());
}

// Opening a drawer item clears the text boxes but not the values held by the state. The box and
// the state are both given "a" so that the two outcomes can be told apart.
void ProfileTest::drawerEmptiesThePasswordBoxes()
{
    ScriptedHttpServer server;
    SignedIn s(server, QStringLiteral("ChangePassword"));
    QVERIFY(s.ok);
    s.change()->currentPasswordController()->setText(QStringLiteral("a"));
    s.change()->confirmPasswordController()->setText(QStringLiteral("b"));
    s.change()->setChangeCurrentPassword(QStringLiteral("a"));
    QSignalSpy tapped(s.app.state.get(), &PageRouter::drawerItemOpened);
    s.app.state->openDrawerItem(QStringLiteral("Profile"));
    QVERIFY(waitFor(tapped));
    QVERIFY(s.change()->currentPasswordController()->text().isEmpty());
    QVERIFY(s.change()->confirmPasswordController()->text().isEmpty());
    // What was typed stays in the state until the field changes or a save succeeds.
    QCOMPARE(s.change()->changeCurrentPassword(), QStringLiteral("a"));
}

QTEST_MAIN(ProfileTest)
#include "tst_profile.moc"
