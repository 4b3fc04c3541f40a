// The window as the user sees it: the page frame, the drawer, the message dialogs, the busy bar and the
// Login screen, loaded from the QML module offscreen. Each case saves a picture of the window under the
// build folder's artifacts.
#include "support/QuickFrame.h"

#include "core/AppDictionary.h"
#include "core/LoadingOverlay.h"

#include <QAccessible>
#include <QPointer>

namespace {

const QString kAppTitle = QStringLiteral("خانه هوشمند لومیوک");

} // namespace

class FrameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void title_data();
    void title();
    void drawer_data();
    void drawer();
    void loginScreen();
    void loginTyping();
    void loginSubmit_data();
    void loginSubmit();
    void firstScreenAfterRestore();
    void loginButtons_data();
    void loginButtons();
    void screenCreatedAnew();
    void exitDialog_data();
    void exitDialog();
    void alert_data();
    void alert();
    void confirm();
    void busyBar();
    void languageSwitch();
    void languageNotSaved();
    void languageSwitchKeepsTheScreen();
};

void FrameTest::initTestCase()
{
    setUpQuickControls();
}

void FrameTest::title_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("signed out") << false;
    QTest::newRow("signed in") << true;
}

void FrameTest::title()
{
    QFETCH(bool, loggedIn);
    AppFrame f;
    QVERIFY(f.window);
    f.show(loggedIn ? Screen::DeviceList : Screen::Login);
    QCOMPARE(f.window->title(), kAppTitle);
    QCOMPARE(f.item("titleLabel")->property("text").toString(), kAppTitle);
}

void FrameTest::drawer_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("tapped");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("picture");
    QTest::newRow("signed out") << false << QStringList{QStringLiteral("ورود"), QStringLiteral("English")} << "Login"
                                << "Login" << "";
    QTest::newRow("signed in") << true
                               << QStringList{QStringLiteral("دستگاهها"), QStringLiteral("سناریوها"),
                                              QStringLiteral("تغییر رمز عبور"),
                                              QStringLiteral("پروفایل"), QStringLiteral("خروج"), QStringLiteral("English")}
                               << "Profile" << "Profile" << "drawer-logged-in.png";
}

void FrameTest::drawer()
{
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, entries);
    QFETCH(QString, tapped);
    QFETCH(QString, view);
    QFETCH(QString, picture);
    AppFrame f;
    QVERIFY(f.window);
    f.show(loggedIn ? Screen::DeviceList : Screen::Login);

    QObject *drawer = f.object(QStringLiteral("drawer"));
    QVERIFY(drawer);
    f.click(f.item(QStringLiteral("menuButton")));
    QTRY_VERIFY(drawer->property("opened").toBool());

    const auto shown = f.visibleItems(QStringLiteral("drawerEntry_"));
    QCOMPARE(f.texts(shown), entries);
    for (QQuickItem *e : shown)
        QCOMPARE(accessibleName(e), e->property("text").toString());
    // The logo sits in the header, loaded.
    QQuickItem *logo = f.item(QStringLiteral("drawerLogo"));
    QVERIFY(logo && logo->isVisible());
    QCOMPARE(logo->property("status").toInt(), 1); // Image.Ready
    // Right to left: the drawer comes in at the right edge.
    QCOMPARE(qRound(shown.first()->mapToScene(QPointF(shown.first()->width(), 0)).x()), f.window->width());
    if (!picture.isEmpty())
        f.save(picture);

    // An entry starts its action and closes the drawer.
    f.click(f.item(QStringLiteral("drawerEntry_") + tapped));
    QTRY_COMPARE(screenName(f.state().currentView()), view);
    QTRY_VERIFY(!drawer->property("visible").toBool());
}

void FrameTest::loginScreen()
{
    AppFrame f;
    QVERIFY(f.window);
    QCOMPARE(f.state().screen(), QStringLiteral("LoginPage"));

    QQuickItem *user = f.item(QStringLiteral("usernameField"));
    QQuickItem *password = f.item(QStringLiteral("passwordField"));
    QVERIFY(user && password);
    // Each field is labelled above it.
    QCOMPARE(f.item(QStringLiteral("usernameLabel"))->property("text").toString(), QStringLiteral("نام کاربری"));
    QCOMPARE(f.item(QStringLiteral("passwordLabel"))->property("text").toString(), QStringLiteral("رمز عبور"));
    QVERIFY(f.item(QStringLiteral("usernameLabel"))->mapToScene(QPointF()).y() < user->mapToScene(QPointF()).y());
    QVERIFY(f.item(QStringLiteral("passwordLabel"))->mapToScene(QPointF()).y() < password->mapToScene(QPointF()).y());
    // The user-name field has the keyboard when the screen opens.
    QTRY_VERIFY(user->hasActiveFocus());
    // The password is hidden and kept from suggestions and the input method's memory.
    QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
    const int hints = password->property("inputMethodHints").toInt();
    QVERIFY(hints & Qt::ImhSensitiveData);
    QVERIFY(hints & Qt::ImhNoPredictiveText);
    QVERIFY(hints & Qt::ImhNoAutoUppercase);
    QVERIFY(password->property("text").toString().isEmpty());

    const QList<QPair<const char *, QString>> buttons = {
        {"loginButton", QStringLiteral("ورود")},
        {"registerButton", QStringLiteral("ثبت نام")},
        {"forgetPasswordButton", QStringLiteral("فراموشی رمز عبور")},
        {"downloadWindowsButton", QStringLiteral("دانلود نرمافزار ویندوز")},
        {"downloadAndroidButton", QStringLiteral("دانلود نرمافزار اندروید")},
    };
    for (const auto &[name, text] : buttons) {
        QQuickItem *b = f.item(QString::fromLatin1(name));
        QVERIFY2(b && b->isVisible(), name);
        QCOMPARE(b->property("text").toString(), text);
        QCOMPARE(accessibleName(b), text);
    }
    QCOMPARE(accessibleName(user), QStringLiteral("نام کاربری"));
    QCOMPARE(accessibleName(password), QStringLiteral("رمز عبور"));
    // The card is centred in the page, and register / forget-password sit side by side in its middle.
    QQuickItem *card = f.item(QStringLiteral("loginCard"));
    QVERIFY(qAbs(f.centre(card).x() - f.window->width() / 2) <= 1);
    QQuickItem *reg = f.item(QStringLiteral("registerButton"));
    QQuickItem *forget = f.item(QStringLiteral("forgetPasswordButton"));
    QCOMPARE(f.centre(reg).y(), f.centre(forget).y());
    const qreal rowLeft = qMin(reg->mapToScene(QPointF()).x(), forget->mapToScene(QPointF()).x());
    const qreal rowRight = qMax(reg->mapToScene(QPointF(reg->width(), 0)).x(),
                                forget->mapToScene(QPointF(forget->width(), 0)).x());
    QVERIFY(qAbs(f.centre(card).x() - (rowLeft + rowRight) / 2) <= 2);
    // No message yet.
    QVERIFY(!f.item(QStringLiteral("loginMessage"))->isVisible());
    // Right to left: the user-name field's text starts at its right edge.
    QCOMPARE(user->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
    f.save(QStringLiteral("login.png"));
}

void FrameTest::loginTyping()
{
    // A user name from an earlier sign-in is the field's starting text; typing goes on from there.
    AppFrame f([](TestApp &app) { app.state->login()->setLoginUsername(QStringLiteral("reza")); });
    QVERIFY(f.window);
    QQuickItem *user = f.item(QStringLiteral("usernameField"));
    QCOMPARE(user->property("text").toString(), QStringLiteral("reza"));
    QTRY_VERIFY(user->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_End);
    typeText(f.window, QStringLiteral("_1"));
    QCOMPARE(user->property("text").toString(), QStringLiteral("reza_1"));
    QCOMPARE(f.state().login()->loginUsername(), QStringLiteral("reza_1"));

    // Tab reaches the password field; what is typed there is stored and stays hidden.
    QTest::keyClick(f.window, Qt::Key_Tab);
    QQuickItem *password = f.item(QStringLiteral("passwordField"));
    QTRY_VERIFY(password->hasActiveFocus());
    typeText(f.window, QStringLiteral("s3cret"));
    QCOMPARE(f.state().login()->loginPassword(), QStringLiteral("s3cret"));
    QVERIFY(!password->property("displayText").toString().contains(QStringLiteral("s3cret")));
    // The field that was typed into is the same one after the rebuilds the edits caused.
    QCOMPARE(f.item(QStringLiteral("usernameField")), user);
    QCOMPARE(user->property("text").toString(), QStringLiteral("reza_1"));
}

void FrameTest::loginSubmit_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter in both fields") << "enter";
    QTest::newRow("Login button clicked") << "click";
    QTest::newRow("Login button pressed with the keyboard") << "keyboard";
    QTest::newRow("Login button pressed by a screen reader") << "accessible";
}

void FrameTest::loginSubmit()
{
    QFETCH(QString, how);
    AppFrame f;
    QVERIFY(f.window);
    QTRY_VERIFY(f.item(QStringLiteral("usernameField"))->hasActiveFocus());
    typeText(f.window, QStringLiteral("ali"));
    // Enter in the user-name field moves on to the password, as Tab does.
    QTest::keyClick(f.window, how == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Tab);
    QTRY_VERIFY(f.item(QStringLiteral("passwordField"))->hasActiveFocus());
    QVERIFY(!f.state().login()->loginMessage().size());

    // With the password empty, the sign-in stops with its message under the button.
    if (how == QLatin1String("enter")) {
        QTest::keyClick(f.window, Qt::Key_Return);
    } else if (how == QLatin1String("click")) {
        f.click(f.item(QStringLiteral("loginButton")));
    } else if (how == QLatin1String("accessible")) {
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(f.item(QStringLiteral("loginButton")));
        QVERIFY(button && button->actionInterface());
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("ورود"));
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QTest::keyClick(f.window, Qt::Key_Tab);
        QTRY_VERIFY(f.item(QStringLiteral("loginButton"))->hasActiveFocus());
        QTest::keyClick(f.window, Qt::Key_Return);
    }
    QQuickItem *message = f.item(QStringLiteral("loginMessage"));
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->property("text").toString(), QStringLiteral("نام کاربری یا رمز عبور خالی است."));
    QVERIFY(!f.state().isLoggedIn());
    f.save(QStringLiteral("login-message.png"));
}

void FrameTest::firstScreenAfterRestore()
{
    // Nothing but the logo until the stored state has been read; then the Login screen with the stored
    // user name in its field.
    AppFrame f([](TestApp &app) { app.seedPreferences({{"IsloggedIn", "0"}, {"AppUsername", "ali"}}); }, false);
    QVERIFY(f.window);
    f.settle();
    QVERIFY(f.item(QStringLiteral("startLogo"))->isVisible());
    QCOMPARE(f.item(QStringLiteral("startLogo"))->property("status").toInt(), 1); // Image.Ready: it is drawn
    QVERIFY(!f.item(QStringLiteral("usernameField")));
    f.save(QStringLiteral("start.png"));

    QVERIFY(f.app.start());
    f.settle();
    QTRY_VERIFY(f.item(QStringLiteral("usernameField")));
    QVERIFY(!f.item(QStringLiteral("startLogo"))->isVisible());
    QCOMPARE(f.item(QStringLiteral("usernameField"))->property("text").toString(), QStringLiteral("ali"));
}

void FrameTest::loginButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("url");
    QTest::newRow("register") << "registerButton" << "Registration" << "";
    QTest::newRow("forget password") << "forgetPasswordButton" << "Recovery" << "";
    QTest::newRow("Windows download") << "downloadWindowsButton" << "Login" << "/windowsapp.zip";
    QTest::newRow("Android download") << "downloadAndroidButton" << "Login" << "/app-release.apk";
}

void FrameTest::loginButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, view);
    QFETCH(QString, url);
    AppFrame f;
    QVERIFY(f.window);
    f.app.ctx.serverUrl = QStringLiteral("https://cloud.example");
    f.click(f.item(button));
    QTRY_COMPARE(screenName(f.state().currentView()), view);
    if (url.isEmpty()) {
        QVERIFY(f.app.urls.opened.isEmpty());
    } else {
        QCOMPARE(f.app.urls.opened.size(), 1);
        QCOMPARE(f.app.urls.opened.first(), QUrl(QStringLiteral("https://cloud.example") + url));
    }
}

void FrameTest::screenCreatedAnew()
{
    AppFrame f;
    QVERIFY(f.window);
    QPointer<QQuickItem> user = f.item(QStringLiteral("usernameField"));
    QTRY_VERIFY(user->hasActiveFocus());
    typeText(f.window, QStringLiteral("ali"));
    QTest::keyClick(f.window, Qt::Key_Tab);
    typeText(f.window, QStringLiteral("pw"));
    QCOMPARE(f.state().login()->loginPassword(), QStringLiteral("pw"));

    // Rebuilds of the same screen keep the fields and what was typed.
    f.state().rebuild();
    f.settle();
    QCOMPARE(f.item(QStringLiteral("usernameField")), user.data());

    // Shown again after another screen, the Login screen is created anew: the user-name field starts
    // with the name typed so far, the password field empty, and the keyboard is in the user-name field.
    f.show(Screen::Registration);
    QVERIFY(user.isNull());
    f.show(Screen::Login);
    QQuickItem *fresh = f.item(QStringLiteral("usernameField"));
    QVERIFY(fresh);
    QCOMPARE(fresh->property("text").toString(), QStringLiteral("ali"));
    QVERIFY(f.item(QStringLiteral("passwordField"))->property("text").toString().isEmpty());
    QTRY_VERIFY(fresh->hasActiveFocus());
}

void FrameTest::exitDialog_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closeToTray");
    QTest::newRow("Escape, no") << "escape" << "no" << false;
    QTest::newRow("Alt+Left, yes") << "altLeft" << "yes" << false;
    QTest::newRow("mouse back button, no") << "mouseBack" << "no" << false;
    QTest::newRow("closing the window, no") << "close" << "no" << false;
    QTest::newRow("closing the window, yes") << "close" << "yes" << false;
    QTest::newRow("closing the window, Escape") << "close" << "escape" << false;
    // Without a tray on the desktop the window cannot go there: closing asks as always.
    QTest::newRow("closing the window, close to tray without a tray, yes") << "close" << "yes" << true;
}

void FrameTest::exitDialog()
{
    QFETCH(QString, trigger);
    QFETCH(QString, answer);
    QFETCH(bool, closeToTray);
    AppFrame f([&](TestApp &app) { app.state->tray()->setCloseToTrayOn(closeToTray); });
    QVERIFY(f.window);
    QTRY_VERIFY(f.item(QStringLiteral("usernameField"))->hasActiveFocus());

    if (trigger == QLatin1String("escape"))
        QTest::keyClick(f.window, Qt::Key_Escape);
    else if (trigger == QLatin1String("altLeft"))
        QTest::keyClick(f.window, Qt::Key_Left, Qt::AltModifier);
    else if (trigger == QLatin1String("mouseBack"))
        QTest::mouseClick(f.window, Qt::BackButton, Qt::NoModifier, QPoint(200, 400));
    else
        QVERIFY(!f.window->close());

    QTRY_VERIFY(f.dialogOpened());
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.item(QStringLiteral("dialogTitle"))->property("text").toString(),
             AppDictionary::get(QStringLiteral("pleaseConfirm"), QStringLiteral("fa")));
    QCOMPARE(f.item(QStringLiteral("dialogMessage"))->property("text").toString(),
             QStringLiteral("آیا میخواهید برنامه را ترک کنید؟"));
    // "No" then "yes", right to left.
    const auto buttons = f.dialogButtons();
    QCOMPARE(f.texts(buttons), (QStringList{QStringLiteral("بله"), QStringLiteral("خیر")}));
    if (trigger == QLatin1String("escape"))
        f.save(QStringLiteral("exit-dialog.png"));

    if (answer == QLatin1String("escape"))
        QTest::keyClick(f.window, Qt::Key_Escape);
    else
        f.click(answer == QLatin1String("no") ? buttons.at(1) : buttons.at(0));

    if (answer == QLatin1String("yes")) {
        QTRY_COMPARE(f.app.appExit.exits, 1);
    } else {
        QTRY_VERIFY(f.dialogClosed());
        QVERIFY(!f.presenter.isOpen());
        QCOMPARE(f.app.appExit.exits, 0);
        QVERIFY(f.window->isVisible());
        // The dialog's own Escape did not ask again.
        f.settle();
        QVERIFY(!f.presenter.isOpen());
    }
}

void FrameTest::alert_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result");
    QTest::newRow("button") << "button" << "OK";
    QTest::newRow("Escape") << "escape" << "";
    QTest::newRow("press outside") << "outside" << "";
}

void FrameTest::alert()
{
    QFETCH(QString, how);
    QFETCH(QString, result);
    AppFrame f;
    QVERIFY(f.window);
    auto task = f.app.ctx.showSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("internetDisconnected"));
    QTRY_VERIFY(f.dialogOpened());

    QQuickItem *title = f.item(QStringLiteral("dialogTitle"));
    QQuickItem *message = f.item(QStringLiteral("dialogMessage"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("خطا"));
    QCOMPARE(message->property("text").toString(), QStringLiteral("اتصال اینترنت شما قطع شده است."));
    // Right to left: title and message stand at the right edge.
    QCOMPARE(title->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
    QCOMPARE(message->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
    const auto buttons = f.dialogButtons();
    QCOMPARE(f.texts(buttons), QStringList{QStringLiteral("تأیید")});
    if (how == QLatin1String("button"))
        f.save(QStringLiteral("alert.png"));

    if (how == QLatin1String("button"))
        f.click(buttons.first());
    else if (how == QLatin1String("escape"))
        QTest::keyClick(f.window, Qt::Key_Escape);
    else
        QTest::mouseClick(f.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, f.window->height() - 5));

    QVERIFY(::waitFor(task));
    const std::optional<QString> outcome = QCoro::waitFor(task);
    QCOMPARE(outcome.value_or(QString()), result);
    QCOMPARE(outcome.has_value(), !result.isEmpty());
    QTRY_VERIFY(f.dialogClosed());
    // A dismissal does not count as a back request.
    QVERIFY(!f.presenter.isOpen());

    // The next message opens the dialog again, with its own texts.
    auto next = f.app.ctx.showSimpleAlert(QStringLiteral("Success"), QStringLiteral("Description saved successfully."));
    QTRY_VERIFY(f.dialogOpened());
    QCOMPARE(title->property("text").toString(), QStringLiteral("Success"));
    f.click(f.dialogButtons().first());
    QVERIFY(::waitFor(next));
    QCOMPARE(QCoro::waitFor(next).value_or(QString()), QStringLiteral("OK"));
}

void FrameTest::confirm()
{
    AppFrame f;
    QVERIFY(f.window);
    int confirmed = 0;
    auto task = f.app.ctx.showSimpleConfirm(QStringLiteral("removeDevice"), QStringLiteral("removeThisDeviceAlarm"),
                                            [&confirmed]() -> QCoro::Task<> {
                                                ++confirmed;
                                                co_return;
                                            });
    QTRY_VERIFY(f.dialogOpened());
    // Right to left: "cancel" is the first button, at the right; "OK" stands to its left.
    const auto buttons = f.dialogButtons();
    QCOMPARE(f.texts(buttons), (QStringList{QStringLiteral("تأیید"), QStringLiteral("لغو")}));
    f.click(buttons.first());
    QVERIFY(::waitFor(task));
    QCOMPARE(QCoro::waitFor(task).value_or(QString()), QStringLiteral("OK"));
    QTRY_COMPARE(confirmed, 1);
}

void FrameTest::busyBar()
{
    AppFrame f;
    QVERIFY(f.window);
    QVERIFY(!f.shown(QStringLiteral("busyBar")));

    LoadingOverlay::Busy busy = f.app.ctx.loadingOverlay().busy();
    QTRY_VERIFY(f.shown(QStringLiteral("busyBar")));
    QQuickItem *bar = f.item(QStringLiteral("busyBar"));
    // A thin bar along the whole top edge.
    QCOMPARE(bar->mapToScene(QPointF()), QPointF(0, 0));
    QCOMPARE(bar->width(), qreal(f.window->width()));
    QVERIFY(bar->height() > 0 && bar->height() <= 8);
    QCOMPARE(bar->property("indeterminate").toBool(), true);

    // An open dialog stays below it: both live in the overlay layer, the bar on top.
    f.state().confirmExit();
    QTRY_VERIFY(f.dialogOpened());
    QQuickItem *dialogBox = f.item(QStringLiteral("dialogTitle"))->parentItem();
    while (dialogBox->parentItem() && dialogBox->parentItem() != bar->parentItem())
        dialogBox = dialogBox->parentItem();
    QCOMPARE(dialogBox->parentItem(), bar->parentItem());
    QVERIFY(bar->z() > dialogBox->z());
    QVERIFY(bar->isVisible());
    f.save(QStringLiteral("busy-over-dialog.png"));

    busy.release();
    QTRY_VERIFY(!bar->isVisible());
}


// The drawer's language entry: every text of the frame and the screen in English, the page laid out left to
// right, and the choice in settings.ini for the next start; the same entry, now in Persian, goes back.
void FrameTest::languageSwitch()
{
    AppFrame f;
    QVERIFY(f.window);
    const int width = f.window->width();
    QVERIFY(f.centre(f.item(QStringLiteral("menuButton"))).x() > width * 3 / 4);

    f.click(f.item(QStringLiteral("menuButton")));
    QTRY_VERIFY(f.object(QStringLiteral("drawer"))->property("opened").toBool());
    f.click(f.item(QStringLiteral("drawerEntry_Language")));
    f.settle();
    QObject *drawer = f.object(QStringLiteral("drawer"));
    QTRY_VERIFY(!drawer->property("visible").toBool());

    QTRY_COMPARE(f.window->title(), QStringLiteral("Lumivoke Smart Home"));
    QCOMPARE(f.item("titleLabel")->property("text").toString(), QStringLiteral("Lumivoke Smart Home"));
    QCOMPARE(f.item("loginButton")->property("text").toString(), QStringLiteral("Login"));
    QCOMPARE(f.item("usernameLabel")->property("text").toString(), QStringLiteral("Username"));
    QCOMPARE(accessibleName(f.item(QStringLiteral("menuButton"))), QStringLiteral("Open navigation menu"));
    // Left to right: the menu button and the labels start at the left.
    QTRY_VERIFY(f.centre(f.item(QStringLiteral("menuButton"))).x() < width / 4);
    QQuickItem *label = f.item(QStringLiteral("usernameLabel"));
    QVERIFY(label->mapToScene(QPointF(0, 0)).x() < width / 4);
    f.save(QStringLiteral("login-english.png"));

    // Remembered for the next start, with the other settings kept.
    const Settings stored = Settings::load(f.app.ctx.configDir);
    QCOMPARE(stored.language, QStringLiteral("en"));
    TestApp next(stored, shortTiming(), f.app.ctx.configDir);
    QCOMPARE(next.state->language(), QStringLiteral("en"));
    QCOMPARE(AppDictionary::get(QStringLiteral("login")), QStringLiteral("Login"));

    // The drawer now comes in from the left.
    f.click(f.item(QStringLiteral("menuButton")));
    QTRY_VERIFY(drawer->property("opened").toBool());
    QCOMPARE(drawer->property("edge").toInt(), int(Qt::LeftEdge));
    QCOMPARE(f.item(QStringLiteral("drawerEntry_Language"))->property("text").toString(), QStringLiteral("فارسی"));
    f.click(f.item(QStringLiteral("drawerEntry_Language")));
    f.settle();
    QTRY_COMPARE(f.item("loginButton")->property("text").toString(), QStringLiteral("ورود"));
    QTRY_VERIFY(f.centre(f.item(QStringLiteral("menuButton"))).x() > width * 3 / 4); // mirrored at the next layout pass
    QCOMPARE(Settings::load(f.app.ctx.configDir).language, QStringLiteral("fa"));
}

// The drawer's language entry with settings.ini where it cannot be written (a folder of that name): the
// screens stay in Persian, and the drawer opens again with one line under its entries that says why.
void FrameTest::languageNotSaved()
{
    AppFrame f;
    QVERIFY(f.window);
    QVERIFY(QDir(f.app.ctx.configDir).mkpath(QStringLiteral("settings.ini")));
    QVERIFY(!f.shown(QStringLiteral("drawerSettingsError")));

    f.click(f.item(QStringLiteral("menuButton")));
    QObject *drawer = f.object(QStringLiteral("drawer"));
    QTRY_VERIFY(drawer->property("opened").toBool());
    f.click(f.item(QStringLiteral("drawerEntry_Language")));
    f.settle();
    QTRY_VERIFY(drawer->property("opened").toBool());
    QQuickItem *line = f.item(QStringLiteral("drawerSettingsError"));
    QVERIFY(line->isVisible());
    QCOMPARE(line->property("text").toString(), QStringLiteral("تنظیم ذخیره نشد: فایل settings.ini نوشته نشد."));
    QCOMPARE(f.item("loginButton")->property("text").toString(), QStringLiteral("ورود"));
    QCOMPARE(f.app.state->language(), QStringLiteral("fa"));

    // Writable again, the same entry switches, and the line is gone.
    QVERIFY(QDir(f.app.ctx.configDir).rmdir(QStringLiteral("settings.ini")));
    f.click(f.item(QStringLiteral("drawerEntry_Language")));
    f.settle();
    QTRY_COMPARE(f.item("loginButton")->property("text").toString(), QStringLiteral("Login"));
    QVERIFY(!f.item(QStringLiteral("drawerSettingsError"))->isVisible());
    QCOMPARE(Settings::load(f.app.ctx.configDir).language, QStringLiteral("en"));
}

// A language switch translates the shown screen where it stands: the same screen, what was typed in its
// fields and where the keyboard was stay; only its texts change, and back again.
void FrameTest::languageSwitchKeepsTheScreen()
{
    AppFrame f;
    QVERIFY(f.window);
    QPointer<QQuickItem> screen =
        f.item(QStringLiteral("screenLoader"))->property("item").value<QQuickItem *>();
    QVERIFY(screen);
    QPointer<QQuickItem> user = f.item(QStringLiteral("usernameField"));
    QTRY_VERIFY(user->hasActiveFocus());
    typeText(f.window, QStringLiteral("ali"));
    QCOMPARE(f.item(QStringLiteral("usernameLabel"))->property("text").toString(),
             QStringLiteral("نام کاربری"));

    for (const auto &[username, login] : {std::pair{"Username", "Login"}, std::pair{"نام کاربری", "ورود"}}) {
        f.state().switchLanguage();
        f.settle();
        QCOMPARE(f.item(QStringLiteral("usernameLabel"))->property("text").toString(),
                 QString::fromUtf8(username));
        QCOMPARE(f.item(QStringLiteral("loginButton"))->property("text").toString(),
                 QString::fromUtf8(login));
        QVERIFY(screen);
        QCOMPARE(f.item(QStringLiteral("screenLoader"))->property("item").value<QQuickItem *>(),
                 screen.data());
        QVERIFY(user);
        QCOMPARE(user->property("text").toString(), QStringLiteral("ali"));
        QVERIFY(user->hasActiveFocus());
        QCOMPARE(f.state().login()->loginUsername(), QStringLiteral("ali"));
    }
}

QTEST_MAIN(FrameTest)
#include "tst_frame.moc"
