// Signing in: what is sent, what the user reads on failure, and what is kept after a success.
#include "support/CloudFixture.h"
#include "support/TestApp.h"

#include "core/AppDictionary.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Drives sign-in from typed fields to stored preferences. The sign-in tests script or hold an
// answer for /login, start a TestApp on that server's settings, fill both fields, call doLogin and
// wait for loginFinished before checking the result. The outcome must then agree in three places:
// the visible state, the session and the preference store. The spy is made before doLogin, so a
// finish signalled during the call is counted too. The token in this shared reply is full of
// characters that URL encoding changes, so a stray encode or decode on the way shows up.
const QByteArray kGoodReply =
    R"({"Success":true,"Token":"tok+/=&#%","IsAdmin":true,"Email":"ali@example.com","Mobile":"09120000000"})";

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the test
// of the same name, which then runs once per row. There is no shared setup: each test builds its
// own server and app as locals. The server is declared before the app, so the app is destroyed
// first and does not outlive the server it talks to.
class LoginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failures_data();
    void failures();
    void success();
    void isAdminTextForm_data();
    void isAdminTextForm();
    void storedUserNamePrefillsOnce();
    void signInThatCannotBeStored();
    void answerAfterTheUserMoved_data();
    void answerAfterTheUserMoved();
    void downloadLinks();
};

// The three messages mark three stages. A status such as 401 or 500 gives "failed" whatever the
// body says, a Success that is not JSON true gives "wrong", and a reply that cannot be used, or no
// reply, gives "notOk". An empty field is caught before any of these.
void LoginTest::failures_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status"); // 0: the server is not there
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");

    const QString empty = QStringLiteral("نام کاربری یا رمز عبور خالی است.");
    const QString failed = QStringLiteral("ورود ناموفق بود.");
    const QString wrong = QStringLiteral("نام کاربری یا رمز عبور اشتباه است.");
    const QString notOk = QStringLiteral("اتصال موفقیتآمیز نبود.");
    // The scripted answer would be accepted, so if the empty field were not caught first, this row
    // would sign in and fail on the message and on the request count.
    QTest::newRow("no user name") << ""
                                  << "pw" << 200 << kGoodReply << empty << 0;
    QTest::newRow("no password") << "ali"
                                 << "" << 200 << kGoodReply << empty << 0;
    // The body claims success, so the row passes only if the status is judged before the body.
    QTest::newRow("401") << "ali"
                         << "pw" << 401 << QByteArray(R"({"Success":true})") << failed << 1;
    QTest::newRow("500") << "ali"
                         << "pw" << 500 << QByteArray("oops") << failed << 1;
    QTest::newRow("Success false") << "ali"
                                   << "pw" << 200 << QByteArray(R"({"Success":false,"Message":"x"})") << wrong
                                   << 1;
    // The text "true" is not the boolean true: it is treated like false, even with a token beside
    // it.
    QTest::newRow("Success as text") << "ali"
                                     << "pw" << 200 << QByteArray(R"({"Success":"true","Token":"t"})")
                                     << wrong << 1;
    QTest::newRow("not JSON") << "ali"
                              << "pw" << 200 << QByteArray("<html>ok</html>") << notOk << 1;
    // This is valid JSON, but its top level is an array, so there are no members to read.
    QTest::newRow("not an object") << "ali"
                                   << "pw" << 200 << QByteArray("[true]") << notOk << 1;
    // Success alone is not enough. This row and the next two each spoil one of Token, Email and
    // Mobile, and one missing or non-text member refuses the whole reply.
    QTest::newRow("no token") << "ali"
                              << "pw" << 200 << QByteArray(R"({"Success":true,"Email":"e","Mobile":"m"})")
                              << notOk << 1;
    QTest::newRow("e-mail not text") << "ali"
                                     << "pw" << 200
                                     << QByteArray(R"({"Success":true,"Token":"t","Email":5,"Mobile":"m"})")
                                     << notOk << 1;
    QTest::newRow("no mobile") << "ali"
                               << "pw" << 200 << QByteArray(R"({"Success":true,"Token":"t","Email":"e"})")
                               << notOk << 1;
    // The count is 0 because the request goes to another port, not because the client held it
    // back.
    QTest::newRow("server unreachable") << "ali"
                                        << "pw" << 0 << QByteArray() << notOk << 0;
}

void LoginTest::failures()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(int, requests);

    ScriptedHttpServer server;
    // With status 0 nothing is scripted, but the server object still exists so that its request
    // count can be compared below.
    if (status)
        server.respond("/login", status, reply);
    Settings settings = settingsFor(server);
    // The host must be replaced before the TestApp is built from these settings.
    if (!status)
        settings.cloudHost = QStringLiteral("localhost:%1").arg(ScriptedHttpServer::closedPort());
    TestApp app(settings);
    QVERIFY(app.start());
    app.state->login()->setLoginUsername(user);
    app.state->login()->setLoginPassword(password);

    QSignalSpy loggedIn(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    QVERIFY(waitFor(loggedIn));

    QCOMPARE(app.state->login()->loginMessage(), message);
    QVERIFY(!app.state->isLoggedIn());
    // An exact count also rules out a silent retry: the 500 row must send one request, not two.
    QCOMPARE(server.requests().size(), requests);
    // A failed login leaves nothing behind: no token, no stored preference, no channel.
    QVERIFY(app.ctx.session.token().isEmpty());
    // These are the six keys that success() expects to find. The test is for absence, so a key
    // stored with an empty value would fail here as well.
    for (const char *key : {"IsloggedIn", "IsAdmin", "AppUsername", "AppToken", "Email", "Mobile"})
        QVERIFY2(!app.ctx.prefGet(QString::fromLatin1(key)), key);
    QVERIFY(!app.channel.socket());
    // The typed values stay for the next try.
    QCOMPARE(app.state->login()->loginUsername(), user);
    QCOMPARE(app.state->login()->loginPassword(), password);
}

// Two runs share one configuration folder: the first signs in and stores the login, the second
// must come up signed in without any typing.
void LoginTest::success()
{
    ScriptedHttpServer server;
    server.respond("/login", 200, kGoodReply);
    // Declared outside the inner block so that the folder outlives the first app and is still
    // there for the second.
    QTemporaryDir config;
    {
        // The block ends this app's life before the next one opens the same folder, as a real
        // restart would.
        TestApp app(settingsFor(server), shortTiming(), config.path());
        QVERIFY(app.start());
        app.state->rebuild();
        // A Persian name and a password with a quote, a space and an ö have to pass through both
        // JSON escaping and UTF-8 encoding.
        app.state->login()->setLoginUsername(QStringLiteral("علی"));
        app.state->login()->setLoginPassword(QStringLiteral("p\"ss wörd"));

        QSignalSpy loggedIn(app.state->login(), &LoginState::loginFinished);
        app.state->login()->doLogin();
        QVERIFY(waitFor(loggedIn));

        QCOMPARE(server.requests().size(), 1);
        const auto &request = server.requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/login"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        // The body is compared byte for byte, so member order and the lack of spaces count too.
        // The quote in the password must arrive as backslash and quote.
        QCOMPARE(request.body, QStringLiteral(R"({"Username":"علی","Password":"p\"ss wörd"})").toUtf8());

        QVERIFY(app.state->isLoggedIn());
        QCOMPARE(app.state->currentView(), Screen::DeviceList);
        QCOMPARE(app.state->screen(), QStringLiteral("DeviceListPage"));
        // Success wipes the typed password, while a failed login keeps it.
        QVERIFY(app.state->login()->loginPassword().isEmpty());
        QVERIFY(app.state->login()->loginMessage().isEmpty());
        QCOMPARE(app.ctx.session.username(), QStringLiteral("علی"));
        QCOMPARE(app.ctx.session.token(), QStringLiteral("tok+/=&#%"));
        QCOMPARE(app.state->profile()->profileEmail(), QStringLiteral("ali@example.com"));
        QCOMPARE(app.state->profile()->profilePhoneController()->text(), QStringLiteral("09120000000"));

        // Preferences are text: the flag is "1" and the JSON boolean true becomes "true". A
        // missing key turns into an empty string through value_or, so it fails as a plain mismatch
        // instead of reading an empty optional.
        QCOMPARE(app.ctx.prefGet("IsloggedIn").value_or(QString()), QStringLiteral("1"));
        QCOMPARE(app.ctx.prefGet("IsAdmin").value_or(QString()), QStringLiteral("true"));
        QCOMPARE(app.ctx.prefGet("AppUsername").value_or(QString()), QStringLiteral("علی"));
        QCOMPARE(app.ctx.prefGet("AppToken").value_or(QString()), QStringLiteral("tok+/=&#%"));
        QCOMPARE(app.ctx.prefGet("Email").value_or(QString()), QStringLiteral("ali@example.com"));
        QCOMPARE(app.ctx.prefGet("Mobile").value_or(QString()), QStringLiteral("09120000000"));
        // The token is never on disk in the clear.
        QFile file(app.ctx.prefs()->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(!onDisk.contains("tok+/=&#%"));
        // A store that escapes its values would hide the raw token from the search above, so the
        // percent-encoded form, tok%2B%2F%3D%26%23%25, is searched for as well.
        QVERIFY(!onDisk.contains(QUrl::toPercentEncoding(QStringLiteral("tok+/=&#%"))));

        // The channel was opened for the new login.
        QVERIFY(app.channel.socket());
    }
    // A restart goes straight to the device list with the same login.
    TestApp next(settingsFor(server), shortTiming(), config.path());
    QVERIFY(next.start());
    QVERIFY(next.state->isLoggedIn());
    // Nobody signs in during this run, so the token can only have come from the folder, restored
    // to its exact original characters.
    QCOMPARE(next.ctx.session.token(), QStringLiteral("tok+/=&#%"));
    QCOMPARE(next.state->screen(), QStringLiteral("DeviceListPage"));
}

// Shows how a JSON value becomes stored text: true gives "true", the number 1 gives "1", and a
// string is kept as it is. A null and a missing member both give the four letters "null", so the
// key exists after any accepted login in this table.
void LoginTest::isAdminTextForm_data()
{
    QTest::addColumn<QByteArray>("isAdmin"); // JSON member text, empty: absent
    QTest::addColumn<QString>("stored");
    QTest::newRow("true") << QByteArray(R"("IsAdmin":true,)") << "true";
    QTest::newRow("1") << QByteArray(R"("IsAdmin":1,)") << "1";
    QTest::newRow("null") << QByteArray(R"("IsAdmin":null,)") << "null";
    QTest::newRow("text") << QByteArray(R"("IsAdmin":"yes",)") << "yes";
    QTest::newRow("absent") << QByteArray() << "null";
}

void LoginTest::isAdminTextForm()
{
    QFETCH(QByteArray, isAdmin);
    QFETCH(QString, stored);
    ScriptedHttpServer server;
    // The member text brings its own trailing comma. With the empty row the pieces still join into
    // valid JSON: {"Success":true,"Token":"t",...}.
    server.respond("/login", 200,
                   "{\"Success\":true," + isAdmin + R"("Token":"t","Email":"e","Mobile":"m"})");
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->setLoginUsername(QStringLiteral("ali"));
    app.state->login()->setLoginPassword(QStringLiteral("pw"));
    QSignalSpy loggedIn(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    QVERIFY(waitFor(loggedIn));
    QVERIFY(app.state->isLoggedIn());
    // The fallback differs from all expected values, so a key that was not stored cannot be
    // mistaken for the stored text "null".
    QCOMPARE(app.ctx.prefGet("IsAdmin").value_or(QStringLiteral("<none>")), stored);
}

void LoginTest::storedUserNamePrefillsOnce()
{
    ScriptedHttpServer server;
    server.respond("/login", 200, kGoodReply);
    TestApp app(settingsFor(server));
    // Seeded before start, because the stored name has to be there when the app loads its
    // preferences. The "0" flag keeps the app on the Login screen although a name is known.
    app.seedPreferences({{"IsloggedIn", "0"}, {"AppUsername", "ali"}});
    QVERIFY(app.start());

    // The Login screen opens with the stored name in the user-name field.
    QCOMPARE(app.state->screen(), QStringLiteral("LoginPage"));
    QCOMPARE(app.state->login()->loginUsernameInitial(), QStringLiteral("ali"));
    QCOMPARE(app.state->login()->loginUsername(), QStringLiteral("ali"));

    // Erasing the field is what counts from then on: rebuilds do not put the name back.
    app.state->login()->setLoginUsername(QString());
    // With a password present, the empty user name is the one thing left that can cause the
    // refusal below.
    app.state->login()->setLoginPassword(QStringLiteral("pw"));
    app.state->rebuild();
    QVERIFY(app.state->login()->loginUsername().isEmpty());
    QSignalSpy loggedIn(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    QVERIFY(waitFor(loggedIn));
    QCOMPARE(app.state->login()->loginMessage(), QStringLiteral("نام کاربری یا رمز عبور خالی است."));
    QVERIFY(server.requests().isEmpty());
}

void LoginTest::signInThatCannotBeStored()
{
    // The store cannot be written (its file has become a folder): the user is signed in for this session
    // and told that the next start will not remember it.
    ScriptedHttpServer server;
    server.respond("/login", 200, kGoodReply);
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    // The path is asked of the loaded store, so start has to come first.
    const QString file = app.ctx.prefs()->filePath();
    // The result of remove is ignored because the file may not exist yet. The mkdir is checked
    // instead: it fails if a file still holds the name.
    QFile::remove(file);
    QVERIFY(QDir().mkdir(file));
    // The answer is queued before signing in, so it is waiting when the dialog opens.
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    app.state->rebuild();
    app.state->login()->setLoginUsername(QStringLiteral("ali"));
    app.state->login()->setLoginPassword(QStringLiteral("pw"));
    QSignalSpy loggedIn(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    QVERIFY(waitFor(loggedIn));
    QVERIFY(app.state->isLoggedIn());
    // The dialog may open after loginFinished, so the count is polled rather than read once.
    QTRY_COMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown.constFirst().message, AppDictionary::get(QStringLiteral("preferencesNotSaved"), {}));
}

// The rows separate a changed view of the same screen from a changed screen. Dropped answers
// expect an empty message: the user is told nothing about a login that was abandoned.
void LoginTest::answerAfterTheUserMoved_data()
{
    QTest::addColumn<QString>("move"); // what the user does while the cloud has not answered yet
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");
    // A language switch shows the same screen in the other language: the answer is still the user's.
    QTest::newRow("language switched, accepted") << "language" << kGoodReply << true << "";
    QTest::newRow("language switched twice, accepted") << "language twice" << kGoodReply << true << "";
    // The same refusal reads in Persian in failures(). Here it must follow the language switched
    // to while the request was pending, not the one in use when it was sent.
    QTest::newRow("language switched, refused")
        << "language" << QByteArray(R"({"Success":false})") << false << "Username or password is wrong.";
    // The user left the Login screen, even if only to come back: the answer is for nobody.
    QTest::newRow("left for registration") << "register" << kGoodReply << false << "";
    QTest::newRow("left and came back") << "register and back" << kGoodReply << false << "";
}

void LoginTest::answerAfterTheUserMoved()
{
    QFETCH(QString, move);
    QFETCH(QByteArray, reply);
    QFETCH(bool, signedIn);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    // A held request gets no answer until releaseHeld, which places the user's move between
    // sending and answering.
    server.hold("/login");
    TestApp app(settingsFor(server));
    QVERIFY(app.start());
    app.state->login()->setLoginUsername(QStringLiteral("ali"));
    app.state->login()->setLoginPassword(QStringLiteral("pw"));
    QSignalSpy loggedIn(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    // Without this wait the move could come before the request was sent, and there would be no
    // held request to release.
    QVERIFY(server.waitForRequests(1));

    // The prefix matches both language rows and the exact match below adds the second switch. The
    // register rows work alike: "register and back" passes through showRegister and then goBack.
    if (move.startsWith(QLatin1String("language")))
        app.state->switchLanguage();
    if (move == QLatin1String("language twice"))
        app.state->switchLanguage();
    if (move.startsWith(QLatin1String("register")))
        app.state->login()->showRegister();
    if (move == QLatin1String("register and back"))
        app.state->goBack();
    QVERIFY(server.releaseHeld(200, reply));
    // loginFinished comes even when the answer is dropped, so this wait ends in all rows and the
    // checks see a settled state.
    QVERIFY(waitFor(loggedIn));

    QCOMPARE(app.state->isLoggedIn(), signedIn);
    QCOMPARE(app.ctx.session.token(), signedIn ? QStringLiteral("tok+/=&#%") : QString());
    QCOMPARE(app.ctx.prefGet("AppToken").value_or(QString()),
             signedIn ? QStringLiteral("tok+/=&#%") : QString());
    QCOMPARE(app.state->login()->loginMessage(), message);
    if (signedIn) {
        QCOMPARE(app.state->screen(), QStringLiteral("DeviceListPage"));
        QVERIFY(app.channel.socket());
    } else {
        // A refused login and a return from registration both end on the Login screen; "register"
        // alone stays where the user went.
        QCOMPARE(app.state->screen(), move == QLatin1String("register") ? QStringLiteral("RegistrationPage")
                                                                        : QStringLiteral("LoginPage"));
    }
}

// The app is not started, so links need nothing but the configured host. Each is https, the host
// and the file name, and the recorded list keeps the order of the calls.
void LoginTest::downloadLinks()
{
    Settings settings;
    settings.cloudHost = QStringLiteral("cloud.example.com");
    TestApp app(settings);
    app.state->login()->openDownloadLink(QStringLiteral("windowsapp.zip"));
    app.state->login()->openDownloadLink(QStringLiteral("app-release.apk"));
    QCOMPARE(app.urls.opened,
             (QList<QUrl>{QUrl(QStringLiteral("https://cloud.example.com/windowsapp.zip")),
                          QUrl(QStringLiteral("https://cloud.example.com/app-release.apk"))}));
}

// The Q_OBJECT class is defined in a .cpp file, so the generated moc code has to be included after
// it or the test will not link.
QTEST_MAIN(LoginTest)
#include "tst_login.moc"
