// The account screens against lumivoke-sim: registration, password recovery with the code read from the
// sim's outbox, the profile's verified change with its new token and channel, and the password change.
// Nothing secret may reach the log on the way.
#include "support/SimClient.h"
#include "support/TestApp.h"

#include "core/AppDictionary.h"
#include "core/CloudReply.h"
#include "core/HttpService.h"
#include "core/Json.h"
#include "devices/DeviceListModel.h"

#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>

using lumivoke::sim::SimOptions;
using lumivoke::sim::SimServer;

namespace {

// Credentials of the seeded account that most of these tests sign in to or recover. The password
// counts as a secret from the start of each test, because init puts it into the list that cleanup
// looks for in the log.
const QString kDemoPassword = QStringLiteral("demo-test-pw");
const QString kDemoEmail = QStringLiteral("demo@test.example");

// Looks up the Persian wording of a client message by its key, so a check against it follows the
// dictionary. Texts written out as literals in the tests are compared word for word instead.
QString fa(const char *key)
{
    return AppDictionary::get(QString::fromLatin1(key), QStringLiteral("fa"));
}

// Everything written to the log while the tests run, from the client and the in-process sim alike.
QMutex g_logMutex;
// Guarded by g_logMutex. It is emptied before each test and searched after it, so a line found
// there belongs to that test.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// A message handler can be called from any thread that logs, hence the mutex. The lock ends before
// the earlier handler is called: that handler may be slow or log something itself, and the mutex
// is not recursive.
void collectLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        const QMutexLocker lock(&g_logMutex);
        g_log << message;
    }
    // Passing the message on keeps the usual test output; collecting alone would swallow it.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// One message of the sim's outbox.
struct Mail
{
    QString file;
    QString to;
    QByteArray headers;
    QString text;
    QString code; // the six digits on a line of their own
};

// Reads the mails in the order of their file names. A directory that does not exist yet gives an
// empty list, and a file that cannot be opened is left out.
QList<Mail> readOutbox(const QString &dir)
{
    QList<Mail> mails;
    // Multiline mode lets ^ and $ match at each line of the body. A line of blanks followed by
    // 482913 gives 482913, while the same digits inside a sentence, or a seven-digit number, give
    // nothing. The trailing \s* also takes the carriage return that stands before the line feed.
    static const QRegularExpression codeLine(QStringLiteral("^\\s+([0-9]{6})\\s*$"),
                                             QRegularExpression::MultilineOption);
    // Sorted by name, which codeFor relies on to find the newest mail.
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(QDir(dir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = file.readAll();
        // The first empty line ends the headers. Its two CRLF pairs are four bytes, which is why
        // the body starts at split + 4.
        const qsizetype split = all.indexOf("\r\n\r\n");
        Mail mail;
        mail.file = name;
        mail.headers = all.left(split);
        mail.text = QString::fromUtf8(all.mid(split + 4));
        // Splitting at the line feed leaves a carriage return on each header line; trimmed()
        // removes it, so the address compares equal to a plain string.
        for (const QByteArray &line : mail.headers.split('\n'))
            if (line.startsWith("To: "))
                mail.to = QString::fromUtf8(line.mid(4).trimmed());
        // Without a match the captured text is empty, so a mail that carries no code gets an empty
        // one rather than stopping the read.
        mail.code = codeLine.match(mail.text).captured(1);
        mails << mail;
    }
    return mails;
}

} // namespace

// Each test, and each data row, runs against a sim and outbox of its own: init clears the log and
// starts the sim, the test drives the screens' state objects, and cleanup stops the sim and
// searches the collected log. A test must therefore hand any new password, code or token to
// remember(); signIn and codeFor do so for what they obtain. The calls are asynchronous, so a spy
// is set up before the call and waited for after it.
class AccountsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void registrationSignsInAndWipesTheEarlierAccount();
    void registrationRefusals_data();
    void registrationRefusals();
    void recovery();
    void recoveryCodeExpires();
    void recoveryCodeDiesAfterFiveWrongTries();
    void recoveryNewCodeReplacesTheOld();
    void profileVerificationMovesTheChannelToTheNewToken();
    void registeredAccountIsKnownByItsNewAddress();
    void passwordChangeKeepsOtherSessions();

private:
    // Also called by a test itself when it needs another code lifetime. The sim that init started
    // is then replaced, so client settings must be taken from m_sim after this call.
    void startSim(std::chrono::milliseconds codeLifetime = std::chrono::minutes(10));
    bool signIn(TestApp &app, const QString &user, const QString &password);
    // The newest code mailed to the address.
    QString codeFor(const QString &to);
    // A cloud request made directly, as another client would.
    CloudReply post(TestApp &app, const QString &path, boost::json::object body);
    // An empty string may be passed, such as the token after a refused sign-in; cleanup skips it.
    void remember(const QString &secret) { m_secrets << secret; }

    // Declared before m_sim so that it is destroyed after it: the sim is gone before its mail
    // directory is deleted. startSim keeps the same order.
    std::unique_ptr<QTemporaryDir> m_outbox;
    std::unique_ptr<SimServer> m_sim;
    QStringList m_secrets; // passwords, codes and tokens the log must not hold
};

void AccountsTest::initTestCase()
{
    // Installed once for the whole run; init empties the collected lines between tests.
    g_previousHandler = qInstallMessageHandler(collectLog);
}

void AccountsTest::init()
{
    {
        const QMutexLocker lock(&g_logMutex);
        // Emptied before the sim starts, so the lines of its start are searched as well, while
        // those of the previous test are not counted against this one.
        g_log.clear();
    }
    // Assigning drops the secrets of the previous test and leaves just the seeded password.
    m_secrets = {kDemoPassword};
    startSim();
}

void AccountsTest::startSim(std::chrono::milliseconds codeLifetime)
{
    // The old sim goes first, while its outbox still exists; the next line deletes that directory
    // along with the old QTemporaryDir.
    m_sim.reset();
    m_outbox = std::make_unique<QTemporaryDir>();
    SimOptions o;
    // A subdirectory of the temporary one, so before any mail there is no directory to list and
    // readOutbox returns nothing.
    o.outboxDir = m_outbox->path() + QStringLiteral("/outbox"); // made by the first mail
    o.codeLifetime = codeLifetime;
    QString error;
    m_sim = startSeededSim(&error, o);
    QVERIFY2(m_sim, qPrintable(error));
}

void AccountsTest::cleanup()
{
    // Stopped before the lock is taken. Its closing lines are then part of the search, and a line
    // logged from this thread while stopping cannot wait on a mutex this thread already holds.
    m_sim.reset();
    // The log holds no password, code or token of the test: the client's and the sim's lines alike.
    const QMutexLocker lock(&g_logMutex);
    for (const QString &secret : std::as_const(m_secrets)) {
        // Every string contains the empty one, so an empty entry would fail the test on the first
        // log line.
        if (secret.isEmpty())
            continue;
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("the log holds a secret: ") + line));
    }
}

// Signs in through the login screen and tells whether it worked, so tests also use it to show that
// a password is refused. It can be called again on the same app, as the recovery test does with
// the old and then the new password.
bool AccountsTest::signIn(TestApp &app, const QString &user, const QString &password)
{
    // The app is started only if it has no preferences yet; a second sign-in continues with the
    // running one.
    if (!app.ctx.prefs() && !app.start())
        return false;
    app.state->show(Screen::Login);
    app.state->login()->setLoginUsername(user);
    app.state->login()->setLoginPassword(password);
    // Created before doLogin so that a signal sent during the call is counted too.
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    // A finished login may still be a refused one, so the signal alone is not enough; the
    // logged-in state decides.
    const bool in = waitFor(login) && app.state->isLoggedIn();
    remember(app.ctx.session.token());
    return in;
}

// Goes through the whole outbox and keeps the last match, which is the newest mail as long as the
// file names sort in sending order. If two mails went to the address, the second one's code is
// returned; with no mail for it the result is empty, which callers catch by checking for six
// digits.
QString AccountsTest::codeFor(const QString &to)
{
    QString code;
    for (const Mail &mail : readOutbox(m_sim->options().outboxDir))
        if (mail.to.compare(to, Qt::CaseInsensitive) == 0)
            code = mail.code;
    remember(code);
    return code;
}

// Uses the app only for its HTTP service. The caller puts the token into the body, so a token the
// app has already given up can be tried as well. QCoro::waitFor runs the event loop until the
// reply is there, which lets the sim in this same process answer.
CloudReply AccountsTest::post(TestApp &app, const QString &path, boost::json::object body)
{
    auto task = app.ctx.httpService().post(path, std::move(body), cloudJsonHeaders());
    return readCloudReply(QCoro::waitFor(task));
}

void AccountsTest::registrationSignsInAndWipesTheEarlierAccount()
{
    TestApp app(settingsFor(*m_sim));
    // Needed where a test looks at the channel; the tests that only use the account screens leave
    // it out.
    app.channel.initializeService();
    QVERIFY(signIn(app, QStringLiteral("demo"), kDemoPassword));
    QTRY_COMPARE_WITH_TIMEOUT(app.state->deviceList()->devices()->rowCount(), 2, 10000);
    // One channel before the registration is the baseline: a count of one again at the end means
    // the demo channel was replaced, not joined by a second.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->channelCount(), 1, 10000);
    const QString demoToken = app.ctx.session.token();

    // The Registration screen with the demo account's list, board and channel still there.
    app.state->setSelectedDeviceId(11);
    app.state->show(Screen::Registration);
    RegistrationState *r = app.state->registration();
    const QString password = QStringLiteral("Tazeh-Ramz-2026");
    remember(password);
    r->setRegisterEmail(QStringLiteral("neda@test.example"));
    // Typed in Persian digits. The last check of this test expects the same number back in ASCII
    // digits.
    r->setRegisterMobile(QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹"));
    r->setRegisterPassword(password);
    r->setRegisterConfirmPassword(password);
    QSignalSpy registered(r, &RegistrationState::registerFinished);
    r->doRegister();
    QVERIFY(waitFor(registered));
    remember(app.ctx.session.token());

    QVERIFY(app.state->isLoggedIn());
    QCOMPARE(app.state->screen(), QStringLiteral("DeviceListPage"));
    QVERIFY(app.ctx.session.token() != demoToken);
    QCOMPARE(app.ctx.prefGet("AppUsername").value_or(QString()), QStringLiteral("neda@test.example"));
    // Board 11 was selected above; a selection carried over would point at a board of the other
    // account.
    QCOMPARE(app.state->selectedDeviceId(), qint64(0));
    // The new account's channel brings its own list, which is empty; the demo account's channel is gone.
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);
    // Checked only after a fresh list has arrived. Before that, zero rows could simply mean that
    // nothing was loaded yet.
    QCOMPARE(app.state->deviceList()->devices()->rowCount(), 0);
    // The channel's address ends with the token it was opened with, which shows whose channel it
    // is.
    QVERIFY(app.channel.socket()->requestUrl().toString().endsWith(app.ctx.session.token()));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->channelCount(), 1, 10000);
    QVERIFY(m_sim->setDeviceOnline(12, true)); // a change of the demo account reaches no one here
    // There is no signal to wait for when nothing should happen, so a misdirected update gets a
    // moment to arrive before the rows are counted again.
    QTest::qWait(200);
    QCOMPARE(app.state->deviceList()->devices()->rowCount(), 0);

    // A later start signs in with the address the account was registered with.
    TestApp next(settingsFor(*m_sim));
    QVERIFY(signIn(next, QStringLiteral("neda@test.example"), password));
    QCOMPARE(next.ctx.prefGet("Mobile").value_or(QString()), QStringLiteral("09123456789"));
}

// Each row breaks one rule and keeps the other fields acceptable, so the expected message can have
// only one cause. An empty mobile is no fault: the rows without one are refused for other reasons.
void AccountsTest::registrationRefusals_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("message");
    // Written partly in capitals, so the row also shows that the comparison with registered
    // addresses ignores case.
    QTest::newRow("address taken") << "DEMO@test.example" << "Good-pass-1" << "Good-pass-1" << ""
                                   << QStringLiteral("این ایمیل قبلاً برای حساب دیگری ثبت شده است.");
    QTest::newRow("not an address") << "sara" << "Good-pass-1" << "Good-pass-1" << ""
                                     << QStringLiteral("ایمیل معتبر نیست. نشانی را به شکل name@example.com وارد کنید.");
    // Has both letters and a digit but only four characters, so the length alone refuses it. The
    // next row is the reverse: ten letters and no digit.
    QTest::newRow("short password") << "new@test.example" << "abc1" << "abc1" << ""
                                    << QStringLiteral("رمز عبور باید دست‌کم ۸ نویسه و شامل حرف و رقم باشد.");
    QTest::newRow("no digit") << "new@test.example" << "abcdefghij" << "abcdefghij" << ""
                              << QStringLiteral("رمز عبور باید دست‌کم ۸ نویسه و شامل حرف و رقم باشد.");
    QTest::newRow("confirmation differs") << "new@test.example" << "Good-pass-1" << "Good-pass-2" << ""
                                          << QStringLiteral("رمز عبور و تکرار آن یکسان نیستند.");
    QTest::newRow("confirmation empty") << "new@test.example" << "Good-pass-1" << "" << ""
                                        << QStringLiteral("رمز عبور و تکرار آن یکسان نیستند.");
    QTest::newRow("bad phone") << "new@test.example" << "Good-pass-1" << "Good-pass-1" << "12ab"
                               << QStringLiteral("شماره تلفن معتبر نیست: ۷ تا ۱۵ رقم، با + در آغاز یا بدون آن.");
}

// Runs once per row with a new client that has not signed in, so the empty token at the end shows
// that a refused registration opened no session.
void AccountsTest::registrationRefusals()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, mobile);
    QFETCH(QString, message);
    remember(password);
    remember(confirmation);
    TestApp app(settingsFor(*m_sim));
    QVERIFY(app.start());
    app.state->login()->showRegister();
    RegistrationState *r = app.state->registration();
    r->setRegisterEmail(email);
    r->setRegisterMobile(mobile);
    r->setRegisterPassword(password);
    r->setRegisterConfirmPassword(confirmation);
    QSignalSpy registered(r, &RegistrationState::registerFinished);
    r->doRegister();
    // registerFinished is emitted for a refusal too, so the outcome must be read from the message
    // and the session.
    QVERIFY(waitFor(registered));
    QCOMPARE(r->registerMessage(), message);
    QVERIFY(!app.state->isLoggedIn());
    QVERIFY(app.ctx.session.token().isEmpty());
}

void AccountsTest::recovery()
{
    TestApp app(settingsFor(*m_sim));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();

    // An address without an account is told so.
    r->setRecoveryEmail(QStringLiteral("nobody@test.example"));
    QVERIFY(finishes(r, &RecoveryState::sendCode));
    QCOMPARE(r->recoveryEmailMessage(), QStringLiteral("حسابی با این ایمیل پیدا نشد."));
    QVERIFY(!r->recoveryCodeSent());

    // Typed in mixed case on purpose: the account must still be found, and the mail below must
    // carry the address in lower case.
    r->setRecoveryEmail(QStringLiteral("Demo@Test.example"));
    QVERIFY(finishes(r, &RecoveryState::sendCode));
    QVERIFY(r->recoveryCodeSent());
    QCOMPARE(r->recoveryEmailMessage(), fa("recoveryEmailSent"));
    // One message in the outbox, to the account's address, with a six-digit code.
    const QList<Mail> mails = readOutbox(m_sim->options().outboxDir);
    // Exactly one also shows that the request for the unknown address sent nothing.
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails.first().to, kDemoEmail);
    // The start of a MIME encoded word in base64, the form a mail header needs for text outside
    // ASCII.
    QVERIFY(mails.first().headers.contains("Subject: =?UTF-8?B?"));
    QVERIFY(mails.first().headers.contains("Content-Type: text/plain; charset=UTF-8"));
    const QString code = codeFor(kDemoEmail);
    QCOMPARE(code.size(), 6);

    // A wrong code is refused and the new-password stage stays hidden.
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    r->setRecoveryPinCode(wrong);
    QVERIFY(finishes(r, &RecoveryState::verifyPin));
    QVERIFY(!r->recoveryPinVerified());
    QCOMPARE(r->recoveryPinMessage(), QStringLiteral("کد وارد شده درست نیست."));

    r->setRecoveryPinCode(code);
    // The right code is accepted after one wrong try, so a single mistake does not use it up.
    QVERIFY(finishes(r, &RecoveryState::verifyPin));
    QVERIFY(r->recoveryPinVerified());
    QCOMPARE(r->recoveryPinMessage(), fa("pinCodeVerified"));

    // A password the service does not take leaves the code usable.
    r->setRecoveryNewPassword(QStringLiteral("short1"));
    r->setRecoveryConfirmPassword(QStringLiteral("short1"));
    QVERIFY(finishes(r, &RecoveryState::setNewPassword));
    QCOMPARE(r->recoveryPasswordMessage(), QStringLiteral("رمز عبور باید دست‌کم ۸ نویسه و شامل حرف و رقم باشد."));

    const QString newPassword = QStringLiteral("Ramz-e-Now-77");
    remember(newPassword);
    r->setRecoveryNewPassword(newPassword);
    r->setRecoveryConfirmPassword(newPassword);
    QVERIFY(finishes(r, &RecoveryState::setNewPassword));
    QCOMPARE(r->recoveryPasswordMessage(), fa("passwordChangedSuccessfully"));
    // Setting the new password does not sign the user in; that takes a login of its own.
    QVERIFY(!app.state->isLoggedIn());

    // The code served once: used again, it is refused.
    r->setRecoveryEmail(kDemoEmail);
    r->setRecoveryPinCode(code);
    QVERIFY(finishes(r, &RecoveryState::verifyPin));
    QVERIFY(!r->recoveryPinVerified());
    // A used code gets a different message from a wrong one: it no longer exists for the service.
    QCOMPARE(r->recoveryPinMessage(), QStringLiteral("کد معتبری برای این درخواست وجود ندارد. لطفاً کد جدید بخواهید."));

    // The old password no longer signs in; the new one does.
    app.state->goBack();
    // Tried first, while nobody is signed in, so a success could only come from the old password
    // still being valid.
    QVERIFY(!signIn(app, QStringLiteral("demo"), kDemoPassword));
    QVERIFY(signIn(app, QStringLiteral("demo"), newPassword));
}

void AccountsTest::recoveryCodeExpires()
{
    // Replaces the sim from init by one whose codes live 300 ms. The wait of 400 ms below is past
    // that, and the client is built afterwards so that it talks to the new sim.
    startSim(std::chrono::milliseconds(300));
    TestApp app(settingsFor(*m_sim));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();
    r->setRecoveryEmail(kDemoEmail);
    QVERIFY(finishes(r, &RecoveryState::sendCode));
    const QString code = codeFor(kDemoEmail);
    QTest::qWait(400);
    r->setRecoveryPinCode(code);
    QVERIFY(finishes(r, &RecoveryState::verifyPin));
    QVERIFY(!r->recoveryPinVerified());
    QCOMPARE(r->recoveryPinMessage(), QStringLiteral("کد منقضی شده است. لطفاً کد جدید بخواهید."));
    // The new password cannot be set with it either.
    r->setRecoveryNewPassword(QStringLiteral("Ramz-e-Now-77"));
    r->setRecoveryConfirmPassword(QStringLiteral("Ramz-e-Now-77"));
    QVERIFY(finishes(r, &RecoveryState::setNewPassword));
    // Only success is ruled out here, since the wording of this refusal is not what the test is
    // about. The sign-in that follows confirms that the old password was left in place.
    QVERIFY(r->recoveryPasswordMessage() != fa("passwordChangedSuccessfully"));
    QVERIFY(signIn(app, QStringLiteral("demo"), kDemoPassword));
}

void AccountsTest::recoveryCodeDiesAfterFiveWrongTries()
{
    TestApp app(settingsFor(*m_sim));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();
    r->setRecoveryEmail(kDemoEmail);
    QVERIFY(finishes(r, &RecoveryState::sendCode));
    const QString code = codeFor(kDemoEmail);
    // As in the recovery test, a fallback value keeps the wrong code from being the right one by
    // chance.
    const QString wrong = code == QLatin1String("999999") ? QStringLiteral("999998") : QStringLiteral("999999");
    // All five wrong tries get the ordinary message. The limit shows at the sixth attempt, where
    // even the right code is refused.
    for (int i = 0; i < 5; ++i) {
        r->setRecoveryPinCode(wrong);
        QVERIFY(finishes(r, &RecoveryState::verifyPin));
        QCOMPARE(r->recoveryPinMessage(), QStringLiteral("کد وارد شده درست نیست."));
    }
    r->setRecoveryPinCode(code);
    QVERIFY(finishes(r, &RecoveryState::verifyPin));
    QVERIFY(!r->recoveryPinVerified());
    QCOMPARE(r->recoveryPinMessage(), QStringLiteral("کد به دلیل تلاش‌های نادرست زیاد باطل شد. لطفاً کد جدید بخواهید."));

    // A new code works.
    QVERIFY(finishes(r, &RecoveryState::sendCode));
    // The outbox now holds two mails to this address, and codeFor returns the code of the later
    // one.
    r->setRecoveryPinCode(codeFor(kDemoEmail));
    QVERIFY(finishes(r, &RecoveryState::verifyPin));
    QVERIFY(r->recoveryPinVerified());
}

void AccountsTest::recoveryNewCodeReplacesTheOld()
{
    TestApp app(settingsFor(*m_sim));
    QVERIFY(app.start());
    app.state->login()->showForgetPassword();
    RecoveryState *r = app.state->recovery();
    r->setRecoveryEmail(kDemoEmail);
    QVERIFY(finishes(r, &RecoveryState::sendCode));
    const QString oldCode = codeFor(kDemoEmail);
    QVERIFY(finishes(r, &RecoveryState::sendCode));
    const QString newCode = codeFor(kDemoEmail);
    // Both mails stay in the outbox, so the first code is dead because the second was issued, not
    // because its mail is gone.
    QCOMPARE(readOutbox(m_sim->options().outboxDir).size(), 2);
    // Two random codes can be equal. The old one would then rightly be accepted, so its refusal is
    // checked only if they differ.
    if (oldCode != newCode) {
        r->setRecoveryPinCode(oldCode);
        QVERIFY(finishes(r, &RecoveryState::verifyPin));
        QVERIFY(!r->recoveryPinVerified());
    }
    r->setRecoveryPinCode(newCode);
    QVERIFY(finishes(r, &RecoveryState::verifyPin));
    QVERIFY(r->recoveryPinVerified());
}

void AccountsTest::profileVerificationMovesTheChannelToTheNewToken()
{
    TestApp app(settingsFor(*m_sim));
    app.channel.initializeService();
    QVERIFY(signIn(app, QStringLiteral("demo"), kDemoPassword));
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);
    const QString oldToken = app.ctx.session.token();
    // Kept only to compare the pointer later. It must not be dereferenced after the token changes,
    // since the channel may have deleted the socket by then.
    ChannelSocket *oldChannel = app.channel.socket();

    QSignalSpy tapped(app.state.get(), &PageRouter::drawerItemOpened);
    app.state->openDrawerItem(QStringLiteral("Profile"));
    // The drawer item opens asynchronously, so the profile fields are read only after the signal.
    QVERIFY(waitFor(tapped));
    ProfileState *p = app.state->profile();
    QCOMPARE(p->profileEmail(), kDemoEmail);
    p->setProfileCurrentPassword(kDemoPassword);
    p->setProfileEmail(QStringLiteral("demo.new@test.example"));
    p->setProfilePhone(QStringLiteral("09129999999"));
    QSignalSpy save(p, &ProfileState::saveProfileFinished);
    p->saveProfile();
    QVERIFY(waitFor(save));
    // Saving does not complete the change; it brings up the block that asks for the mailed code.
    QCOMPARE(p->profileVerifyBlock().size(), 3);
    // The code goes to the new address.
    const QString code = codeFor(QStringLiteral("demo.new@test.example"));
    QCOMPARE(code.size(), 6);

    // A wrong code is refused in a dialog and changes nothing.
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    p->setProfileVerifyCode(code == QLatin1String("123123") ? QStringLiteral("321321") : QStringLiteral("123123"));
    QSignalSpy wrong(p, &ProfileState::saveVerifyFinished);
    p->saveVerify();
    QVERIFY(waitFor(wrong));
    // shown collects the dialogs of the whole test, so the expected size grows with each step: 1
    // here, then 2 and 3.
    QCOMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown.constLast().message, QStringLiteral("کد وارد شده درست نیست."));
    QCOMPARE(app.ctx.session.token(), oldToken);

    app.dialogs.queueAnswer(QStringLiteral("OK"));
    p->setProfileVerifyCode(code);
    QSignalSpy verify(p, &ProfileState::saveVerifyFinished);
    p->saveVerify();
    QVERIFY(waitFor(verify));
    remember(app.ctx.session.token());
    // Retried, because the dialog may appear only after saveVerifyFinished has been emitted.
    QTRY_COMPARE(app.dialogs.shown.size(), 2);
    QCOMPARE(app.dialogs.shown.constLast().message, fa("profileSavedSuccessfully"));
    // The account keeps its user name (it was not its address); the token is new.
    QCOMPARE(app.ctx.session.username(), QStringLiteral("demo"));
    QVERIFY(app.ctx.session.token() != oldToken);
    // The stored token must follow the one in the session, or the next start would use the one
    // that was given up.
    QCOMPARE(app.ctx.prefGet("AppToken").value_or(QString()), app.ctx.session.token());
    QCOMPARE(app.ctx.prefGet("Email").value_or(QString()), QStringLiteral("demo.new@test.example"));
    QCOMPARE(app.ctx.prefGet("Mobile").value_or(QString()), QStringLiteral("09129999999"));

    // The channel runs on the new token: the old one is closed, a new one is up with a fresh list.
    QVERIFY(app.channel.socket() != oldChannel);
    QVERIFY(app.channel.socket()->requestUrl().toString().endsWith(app.ctx.session.token()));
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);
    // Waits for the count to settle, as the sim may notice the closing of the old channel a little
    // after the new one is up.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->channelCount(), 1, 10000);
    QCOMPARE(app.state->deviceList()->devices()->rowCount(), 2);

    // The old token stops working; the new one works.
    const CloudReply old = post(app, QStringLiteral("changepassword"),
                                {{"CurrentPassword", kDemoPassword.toStdString()},
                                 {"NewPassword", "x"},
                                 {"ConfirmNewPassword", "x"},
                                 {"Token", oldToken.toStdString()}});
    QCOMPARE(old.outcome, CloudReply::Outcome::Refused);
    // Although the current password sent is correct, the refusal is about the session: the token
    // is what fails.
    QCOMPARE(old.message, QStringLiteral("نشست شما معتبر نیست. لطفاً دوباره وارد شوید."));
    const CloudReply current = post(app, QStringLiteral("changepassword"),
                                    {{"CurrentPassword", "not-it"},
                                     {"NewPassword", "x"},
                                     {"ConfirmNewPassword", "x"},
                                     {"Token", app.ctx.session.token().toStdString()}});
    // A deliberately wrong password tests the token without changing the account. Being told that
    // the password is wrong means the token itself was accepted.
    QCOMPARE(current.message, QStringLiteral("رمز عبور فعلی اشتباه است."));
    // The code served once.
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    p->setProfileCurrentPassword(kDemoPassword);
    p->setProfileVerifyCode(code);
    QSignalSpy reuse(p, &ProfileState::saveVerifyFinished);
    p->saveVerify();
    QVERIFY(waitFor(reuse));
    QTRY_COMPARE(app.dialogs.shown.size(), 3);
    QCOMPARE(app.dialogs.shown.constLast().title, fa("error"));
}

// The counterpart of the previous test: there the user name differs from the address and stays,
// here the address is the user name and changes with it.
void AccountsTest::registeredAccountIsKnownByItsNewAddress()
{
    TestApp app(settingsFor(*m_sim));
    QVERIFY(app.start());
    app.state->login()->showRegister();
    const QString password = QStringLiteral("Avval-Ramz-1");
    remember(password);
    RegistrationState *r = app.state->registration();
    // No mobile is entered, so this registration also shows that it may be left empty.
    r->setRegisterEmail(QStringLiteral("mina@test.example"));
    r->setRegisterPassword(password);
    r->setRegisterConfirmPassword(password);
    QSignalSpy reg(r, &RegistrationState::registerFinished);
    r->doRegister();
    QVERIFY(waitFor(reg));
    QVERIFY(app.state->isLoggedIn());
    remember(app.ctx.session.token());

    ProfileState *p = app.state->profile();
    p->setProfileCurrentPassword(password);
    p->setProfileEmail(QStringLiteral("mina.b@test.example"));
    // The spaces are dropped on the way: the later sign-in finds +989120001111, with the plus sign
    // kept.
    p->setProfilePhone(QStringLiteral("+98 912 000 1111"));
    QSignalSpy save(p, &ProfileState::saveProfileFinished);
    p->saveProfile();
    QVERIFY(waitFor(save));
    QCOMPARE(p->profileVerifyBlock().size(), 3);
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    p->setProfileVerifyCode(codeFor(QStringLiteral("mina.b@test.example")));
    QSignalSpy verify(p, &ProfileState::saveVerifyFinished);
    p->saveVerify();
    QVERIFY(waitFor(verify));
    remember(app.ctx.session.token());
    // Known by its address, the account takes the new one as its user name.
    QCOMPARE(app.ctx.session.username(), QStringLiteral("mina.b@test.example"));
    QCOMPARE(app.ctx.prefGet("AppUsername").value_or(QString()), QStringLiteral("mina.b@test.example"));
    TestApp next(settingsFor(*m_sim));
    // The password was not part of the change, so the new address goes with the one chosen at
    // registration.
    QVERIFY(signIn(next, QStringLiteral("mina.b@test.example"), password));
    QCOMPARE(next.ctx.prefGet("Mobile").value_or(QString()), QStringLiteral("+989120001111"));
}

// Two clients sign in to the same account, and one of them changes the password. Afterwards both
// tokens are tried directly, and a third client shows which password now opens a session.
void AccountsTest::passwordChangeKeepsOtherSessions()
{
    TestApp first(settingsFor(*m_sim));
    TestApp second(settingsFor(*m_sim));
    QVERIFY(signIn(first, QStringLiteral("sara"), QStringLiteral("sara-test-pw")));
    QVERIFY(signIn(second, QStringLiteral("sara"), QStringLiteral("sara-test-pw")));
    // signIn remembers the token but not the password it is given, so one that is not the demo
    // account's has to be added by hand.
    remember(QStringLiteral("sara-test-pw"));

    QSignalSpy tapped(first.state.get(), &PageRouter::drawerItemOpened);
    first.state->openDrawerItem(QStringLiteral("ChangePassword"));
    QVERIFY(waitFor(tapped));
    ChangePasswordState *c = first.state->changePassword();
    const QString newPassword = QStringLiteral("Sara-Jadid-55");
    remember(newPassword);
    c->setChangeCurrentPassword(QStringLiteral("wrong-one-1"));
    c->setChangeNewPassword(newPassword);
    c->setChangeConfirmPassword(newPassword);
    QSignalSpy refused(c, &ChangePasswordState::changePasswordFinished);
    c->changePassword();
    QVERIFY(waitFor(refused));
    QCOMPARE(c->changePasswordMessage(), QStringLiteral("رمز عبور فعلی اشتباه است."));

    // Only the current password is entered again. The new one and its confirmation must have
    // survived the refusal in the form for this attempt to succeed.
    c->setChangeCurrentPassword(QStringLiteral("sara-test-pw"));
    // A new spy, because the earlier one already holds the signal of the refused attempt.
    QSignalSpy changed(c, &ChangePasswordState::changePasswordFinished);
    c->changePassword();
    QVERIFY(waitFor(changed));
    QCOMPARE(c->changePasswordMessage(), fa("passwordChangedSuccessfully"));
    QVERIFY(first.state->isLoggedIn());

    // Both sessions go on: their tokens are still good.
    for (TestApp *app : {&first, &second}) {
        // The same probe as in the profile test: a wrong current password, so a complaint about
        // the password proves the token good and changes nothing.
        const CloudReply reply = post(*app, QStringLiteral("changepassword"),
                                      {{"CurrentPassword", "not-it"},
                                       {"NewPassword", "x"},
                                       {"ConfirmNewPassword", "x"},
                                       {"Token", app->ctx.session.token().toStdString()}});
        QCOMPARE(reply.message, QStringLiteral("رمز عبور فعلی اشتباه است."));
    }
    TestApp third(settingsFor(*m_sim));
    // A client without a session is needed here, since the first two would stay signed in whatever
    // the password is.
    QVERIFY(!signIn(third, QStringLiteral("sara"), QStringLiteral("sara-test-pw")));
    QVERIFY(signIn(third, QStringLiteral("sara"), newPassword));
}

// Provides main() for this test program. The moc file is included below it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(AccountsTest)
#include "tst_accounts.moc"
