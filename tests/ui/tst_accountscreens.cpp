// The four account screens as the user sees them, in Persian: labels and screen-reader names, the keyboard
// path through the fields, Enter in the last field, the messages under empty required fields, the stages
// and blocks that appear, and the back button. Each screen is saved as a picture under the build folder's
// artifacts.
#include "support/QuickFrame.h"

#include "core/AppDictionary.h"

namespace {

QString fa(const char *key)
{
    return AppDictionary::get(QString::fromLatin1(key), QStringLiteral("fa"));
}

// The window of a fresh client with the real QML dialogs, signed in or not, on one screen.
class Frame : public QuickFrame
{
public:
    explicit Frame(Screen screen, const std::function<void(TestApp &)> &prepare = {})
    {
        load([&] {
            app.start();
            if (prepare)
                prepare(app);
        });
        show(screen);
    }
};

// Each field: its label above it, the label as its screen-reader name, and the fields in this order from
// the top.
void checkFields(Frame &f, const QList<QPair<QString, QString>> &fields)
{
    qreal previous = -1;
    for (const auto &[name, label] : fields) {
        QQuickItem *field = f.item(name + QStringLiteral("Field"));
        QVERIFY2(field && field->isVisible(), qPrintable(name));
        QCOMPARE(f.text(name + QStringLiteral("Label")), label);
        QCOMPARE(accessibleName(field), label);
        QVERIFY(f.top(name + QStringLiteral("Label")) < f.top(name + QStringLiteral("Field")));
        QVERIFY(f.top(name + QStringLiteral("Field")) > previous);
        previous = f.top(name + QStringLiteral("Field"));
        // Right to left: typed text starts at the field's right edge.
        QCOMPARE(field->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
    }
}

bool hidden(Frame &f, const QString &field)
{
    const int hints = f.item(field + QStringLiteral("Field"))->property("inputMethodHints").toInt();
    return f.item(field + QStringLiteral("Field"))->property("echoMode").toInt() == 2 && (hints & Qt::ImhSensitiveData)
           && (hints & Qt::ImhNoPredictiveText);
}

void checkBackButton(Frame &f)
{
    QQuickItem *back = f.item(QStringLiteral("action_back"));
    QVERIFY(back && back->isVisible());
    QCOMPARE(back->property("tip").toString(), fa("back"));
}

} // namespace

class AccountScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void registerScreen();
    void registerEmptyFields();
    void recoveryScreen();
    void recoveryStages();
    void profileScreen();
    void profileVerifyBlockAndEmptyFields();
    void changePasswordScreen();
};

void AccountScreensTest::initTestCase()
{
    setUpQuickControls();
}

void AccountScreensTest::registerScreen()
{
    Frame f(Screen::Registration);
    QVERIFY(f.window);
    QCOMPARE(f.app.state->screen(), QStringLiteral("RegistrationPage"));
    checkFields(f, {{"registerEmail", fa("emailLabel")},
                    {"registerMobile", fa("phoneLabel")},
                    {"registerPassword", fa("passwordLabel")},
                    {"registerConfirmPassword", fa("confirmNewPasswordLabel")}});
    QVERIFY(hidden(f, "registerPassword") && hidden(f, "registerConfirmPassword"));
    QVERIFY(!hidden(f, "registerEmail"));
    QCOMPARE(f.text("registerButton"), fa("register"));
    QCOMPARE(accessibleName(f.item("registerButton")), fa("register"));
    QVERIFY(f.top("registerButton") > f.top("registerConfirmPasswordField"));
    checkBackButton(f);
    QVERIFY(!f.shown("registerMessage"));

    // The keyboard starts in the e-mail field and Tab goes down the card.
    QTRY_COMPARE(f.focused(), QStringLiteral("registerEmailField"));
    QCOMPARE(f.tabPath(4), (QStringList{"registerEmailField", "registerMobileField", "registerPasswordField",
                                        "registerConfirmPasswordField", "registerButton"}));

    // Typing goes into the state; the password stays hidden.
    QTest::keyClick(f.window, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(f.window, Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_COMPARE(f.focused(), QStringLiteral("registerPasswordField"));
    typeText(f.window, QStringLiteral("s3cret"));
    QCOMPARE(f.app.state->registration()->registerPassword(), QStringLiteral("s3cret"));
    QVERIFY(!f.item("registerPasswordField")->property("displayText").toString().contains("s3cret"));
    f.item("registerEmailField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("ali@example.com"));
    QCOMPARE(f.app.state->registration()->registerEmail(), QStringLiteral("ali@example.com"));
    f.item("registerMobileField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("09121234567"));
    f.save(QStringLiteral("register.png"));

    // The back button returns to Login.
    QTest::mouseClick(f.window, Qt::LeftButton, Qt::NoModifier,
                      f.item("action_back")->mapToScene(QPointF(10, 10)).toPoint());
    QTRY_COMPARE(f.app.state->screen(), QStringLiteral("LoginPage"));
}

void AccountScreensTest::registerEmptyFields()
{
    Frame f(Screen::Registration);
    QVERIFY(f.window);
    // Enter in the last field registers: with the required fields empty each shows its message under it.
    f.item("registerConfirmPasswordField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.shown("registerEmailError"));
    QCOMPARE(f.text("registerEmailError"), fa("emailEmpty"));
    QVERIFY(f.shown("registerPasswordError"));
    QCOMPARE(f.text("registerPasswordError"), fa("passwordEmpty"));
    QVERIFY(f.top("registerEmailError") > f.top("registerEmailField"));
    QVERIFY(f.top("registerEmailError") < f.top("registerMobileField"));
    // Phone and confirmation are not required.
    QVERIFY(!f.shown("registerMobileError"));
    QVERIFY(!f.shown("registerConfirmPasswordError"));
    QVERIFY(f.shown("registerMessage"));
    QCOMPARE(f.text("registerMessage"), fa("invalidCredentials"));
    // A screen reader hears the message with the field.
    QCOMPARE(QQmlProperty(f.item("registerEmailField"), QStringLiteral("Accessible.description"),
                          qmlContext(f.item("registerEmailField")))
                 .read()
                 .toString(),
             fa("emailEmpty"));
    f.save(QStringLiteral("register-empty-fields.png"));

    // Typing into the field takes its message away.
    f.item("registerEmailField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("a"));
    QTRY_VERIFY(!f.shown("registerEmailError"));
    QVERIFY(f.shown("registerPasswordError"));
}

void AccountScreensTest::recoveryScreen()
{
    Frame f(Screen::Recovery);
    QVERIFY(f.window);
    QCOMPARE(f.app.state->screen(), QStringLiteral("RecoveryPage"));
    checkBackButton(f);
    // A fresh screen shows the e-mail stage only.
    checkFields(f, {{"recoveryEmail", fa("emailLabel")}});
    QCOMPARE(f.text("sendCodeButton"), fa("sendVerificationCode"));
    QVERIFY(!f.shown("recoveryPinCodeField"));
    QVERIFY(!f.shown("recoveryNewPasswordField"));
    QTRY_COMPARE(f.focused(), QStringLiteral("recoveryEmailField"));
    QCOMPARE(f.tabPath(1), (QStringList{"recoveryEmailField", "sendCodeButton"}));

    // Enter in the e-mail field sends the code: empty, it says so under the field.
    f.item("recoveryEmailField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.shown("recoveryEmailError"));
    QCOMPARE(f.text("recoveryEmailError"), fa("emailEmpty"));
    QCOMPARE(f.text("recoveryEmailMessage"), fa("invalidCredentials"));
}

void AccountScreensTest::recoveryStages()
{
    Frame f(Screen::Recovery);
    QVERIFY(f.window);
    // The screen's state is made when it is shown: its stages passed once it is.
    RecoveryState *r = f.app.state->recovery();
    r->setRecoveryCodeSent(true);
    r->setRecoveryPinVerified(true);
    r->setRecoveryEmailMessage(fa("recoveryEmailSent"));
    r->setRecoveryPinMessage(fa("pinCodeVerified"));
    checkFields(f, {{"recoveryEmail", fa("emailLabel")},
                    {"recoveryPinCode", fa("verifyPinCode")},
                    {"recoveryNewPassword", fa("newPasswordLabel")},
                    {"recoveryConfirmPassword", fa("confirmNewPasswordLabel")}});
    QVERIFY(hidden(f, "recoveryNewPassword") && hidden(f, "recoveryConfirmPassword"));
    QCOMPARE(f.text("verifyPinButton"), fa("verifyPinCode"));
    QCOMPARE(f.text("setPasswordButton"), fa("saveButton"));
    QVERIFY(f.top("recoveryEmailMessage") < f.top("recoveryPinCodeField"));
    QVERIFY(f.top("recoveryPinMessage") < f.top("recoveryNewPasswordField"));
    QTRY_COMPARE(f.focused(), QStringLiteral("recoveryEmailField"));
    QCOMPARE(f.tabPath(6), (QStringList{"recoveryEmailField", "sendCodeButton", "recoveryPinCodeField",
                                        "verifyPinButton", "recoveryNewPasswordField",
                                        "recoveryConfirmPasswordField", "setPasswordButton"}));
    f.item("recoveryEmailField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("ali@example.com"));
    f.item("recoveryPinCodeField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("482913"));
    QCOMPARE(f.app.state->recovery()->recoveryPinCode(), QStringLiteral("482913"));
    f.save(QStringLiteral("forget-password.png"));

    // Enter in the confirmation field saves: empty, both password fields say so.
    f.item("recoveryConfirmPasswordField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.shown("recoveryNewPasswordError"));
    QCOMPARE(f.text("recoveryConfirmPasswordError"), fa("confirmNewPasswordEmpty"));
    QCOMPARE(f.text("recoveryPasswordMessage"), fa("passwordsCannotBeEmpty"));
    // A rejected code hides the new-password stage again.
    f.app.state->recovery()->setRecoveryPinVerified(false);
    QTRY_VERIFY(!f.shown("recoveryNewPasswordField"));
}

void AccountScreensTest::profileScreen()
{
    Frame f(Screen::Profile, [](TestApp &app) {
        app.state->profile()->setAccount(QStringLiteral("ali@example.com"), QStringLiteral("09121234567"));
    });
    QVERIFY(f.window);
    QCOMPARE(f.app.state->screen(), QStringLiteral("ProfilePage"));
    checkBackButton(f);
    checkFields(f, {{"profileCurrentPassword", fa("currentPasswordLabel")},
                    {"profileEmail", fa("emailLabel")},
                    {"profilePhone", fa("phoneLabel")}});
    QVERIFY(hidden(f, "profileCurrentPassword"));
    // The current-password field's hint is a real text, not its key.
    QCOMPARE(f.item("profileCurrentPasswordField")->property("placeholderText").toString(), fa("currentPasswordHint"));
    QVERIFY(fa("currentPasswordHint") != QLatin1String("currentPasswordHint"));
    // The e-mail and phone fields show the account's values through their text boxes.
    QCOMPARE(f.text("profileEmailField"), QStringLiteral("ali@example.com"));
    QCOMPARE(f.text("profilePhoneField"), QStringLiteral("09121234567"));
    QCOMPARE(f.text("sendVerificationCodeButton"), fa("sendVerificationCode"));
    QVERIFY(!f.shown("verifyBlock"));
    QTRY_COMPARE(f.focused(), QStringLiteral("profileCurrentPasswordField"));
    QCOMPARE(f.tabPath(3), (QStringList{"profileCurrentPasswordField", "profileEmailField", "profilePhoneField",
                                        "sendVerificationCodeButton"}));
    f.item("profileCurrentPasswordField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("pw"));
    // Typing goes into the state and the shared text box.
    QCOMPARE(f.app.state->profile()->profileCurrentPassword(), QStringLiteral("pw"));
    QCOMPARE(f.app.state->changePassword()->currentPasswordController()->text(), QStringLiteral("pw"));
    f.item("profilePhoneField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_End);
    typeText(f.window, QStringLiteral("8"));
    QCOMPARE(f.app.state->profile()->profilePhone(), QStringLiteral("091212345678"));
    QCOMPARE(f.app.state->profile()->profilePhoneController()->text(), QStringLiteral("091212345678"));
    f.save(QStringLiteral("profile.png"));

    // Emptying a text box empties its field.
    f.app.state->changePassword()->clearPasswordBoxes();
    QTRY_COMPARE(f.text("profileCurrentPasswordField"), QString());
}

void AccountScreensTest::profileVerifyBlockAndEmptyFields()
{
    Frame f(Screen::Profile, [](TestApp &app) {
        app.state->profile()->setAccount(QStringLiteral("ali@example.com"), QString());
    });
    QVERIFY(f.window);
    // Enter in the phone field asks for the code: the empty fields say so, and so does a dialog.
    f.item("profilePhoneField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.shown("profilePhoneError"));
    QCOMPARE(f.text("profilePhoneError"), fa("phoneEmpty"));
    QCOMPARE(f.text("profileCurrentPasswordError"), fa("currentPasswordEmpty"));
    QVERIFY(!f.shown("profileEmailError"));
    QTRY_VERIFY(f.object("messageDialog") && f.object("messageDialog")->property("opened").toBool());
    QCOMPARE(f.text("dialogTitle"), fa("errorTitle"));
    QCOMPARE(f.text("dialogMessage"), fa("fieldsCannotBeEmpty"));
    f.save(QStringLiteral("profile-empty-fields.png"));
    QTest::keyClick(f.window, Qt::Key_Escape);
    QTRY_VERIFY(!f.object("messageDialog")->property("visible").toBool());

    // With a code pending the block shows under the button.
    f.app.state->profile()->setProfileVerifyBlock({"codeSentPrompt", "verifyCode", "saveButton"});
    f.app.state->rebuild();
    f.settle();
    QTRY_VERIFY(f.shown("verifyBlock"));
    QCOMPARE(f.text("codeSentPrompt"), fa("codeSentPrompt"));
    checkFields(f, {{"profilePhone", fa("phoneLabel")}, {"profileVerifyCode", fa("verifyCodeLabel")}});
    QVERIFY(f.top("profileVerifyCodeField") > f.top("sendVerificationCodeButton"));
    QCOMPARE(f.text("saveProfileButton"), fa("saveButton"));
    f.item("profileVerifyCodeField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Tab);
    QTRY_COMPARE(f.focused(), QStringLiteral("saveProfileButton"));
    // Enter in the code field saves: empty, it says so under the field.
    f.item("profileVerifyCodeField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.shown("profileVerifyCodeError"));
    QCOMPARE(f.text("profileVerifyCodeError"), fa("verifyCodeEmpty"));
    QTRY_COMPARE(f.text("dialogMessage"), fa("verifyCodeEmpty"));
    QTest::keyClick(f.window, Qt::Key_Escape);
    QTRY_VERIFY(!f.object("messageDialog")->property("visible").toBool());
    f.item("profileVerifyCodeField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("123456"));
    f.save(QStringLiteral("profile-verify.png"));
}

void AccountScreensTest::changePasswordScreen()
{
    Frame f(Screen::ChangePassword);
    QVERIFY(f.window);
    QCOMPARE(f.app.state->screen(), QStringLiteral("ChangePasswordPage"));
    checkBackButton(f);
    checkFields(f, {{"changeCurrentPassword", fa("currentPasswordLabel")},
                    {"changeNewPassword", fa("newPasswordLabel")},
                    {"changeConfirmPassword", fa("confirmNewPasswordLabel")}});
    for (const char *name : {"changeCurrentPassword", "changeNewPassword", "changeConfirmPassword"})
        QVERIFY2(hidden(f, QString::fromLatin1(name)), name);
    QCOMPARE(f.text("changePasswordButton"), fa("saveButton"));
    QTRY_COMPARE(f.focused(), QStringLiteral("changeCurrentPasswordField"));
    QCOMPARE(f.tabPath(3), (QStringList{"changeCurrentPasswordField", "changeNewPasswordField",
                                        "changeConfirmPasswordField", "changePasswordButton"}));

    // Enter in the last field saves: the empty ones say so under them.
    f.item("changeCurrentPasswordField")->forceActiveFocus();
    typeText(f.window, QStringLiteral("old"));
    QCOMPARE(f.app.state->changePassword()->currentPasswordController()->text(), QStringLiteral("old"));
    f.item("changeConfirmPasswordField")->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_VERIFY(f.shown("changePasswordMessage"));
    QCOMPARE(f.text("changePasswordMessage"), fa("passwordsCannotBeEmpty"));
    QVERIFY(!f.shown("changeCurrentPasswordError"));
    QCOMPARE(f.text("changeNewPasswordError"), fa("newPasswordEmpty"));
    QCOMPARE(f.text("changeConfirmPasswordError"), fa("confirmNewPasswordEmpty"));
    f.save(QStringLiteral("change-password.png"));

    // The drawer's entry empties the boxes, and with them the fields.
    f.app.state->changePassword()->clearPasswordBoxes();
    QTRY_COMPARE(f.text("changeCurrentPasswordField"), QString());
}

QTEST_MAIN(AccountScreensTest)
#include "tst_accountscreens.moc"
