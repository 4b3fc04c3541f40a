// The window as the user sees it: the page frame, the drawer, the message dialogs, the busy bar, the Login
// screen, the device list and the top of the device detail screen, loaded from the QML module offscreen.
// Each case saves a picture of the window under the build folder's artifacts.
#include "support/TestApp.h"

#include "core/LoadingOverlay.h"
#include "app/PlatformPorts.h"

#include <boost/json.hpp>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QAccessible>
#include <QTest>
#include <algorithm>
#include <functional>

void qml_register_types_Lumivoke();

namespace {

QString artifactPath(const QString &file)
{
    const QString dir = QStringLiteral(LUMIVOKE_ARTIFACT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + file;
}

// Every object under the window that matches, found through both the object tree and the item tree
// (popups, loaded screens and list rows hang off one or the other).
QList<QObject *> findAll(QQuickWindow *window, const std::function<bool(QObject *)> &match)
{
    QList<QObject *> found;
    QSet<QObject *> seen;
    QList<QObject *> todo{window->contentItem()};
    while (!todo.isEmpty()) {
        QObject *o = todo.takeLast();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        if (match(o))
            found << o;
        for (QObject *c : o->children())
            todo << c;
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            for (QQuickItem *c : item->childItems())
                todo << c;
        }
    }
    return found;
}

// Types Latin text into whatever has the keyboard.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The name a screen reader announces for the item.
QString accessibleName(QObject *item)
{
    return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read().toString();
}

// One device entry of a device list, as the service sends it.
boost::json::object entry(qint64 id, qint64 deviceId, const char *value, const char *description,
                          const char *deviceName, const char *deviceDescription, boost::json::value connected)
{
    boost::json::object e;
    e["Id"] = id;
    e["Key"] = "k" + std::to_string(id);
    e["Name"] = "Relay" + std::to_string(id);
    e["Description"] = description;
    e["Value"] = value;
    e["DeviceId"] = deviceId;
    e["Device.Id"] = deviceId;
    e["Device.Key"] = "dk" + std::to_string(deviceId);
    e["Device.Name"] = deviceName;
    e["Device.Description"] = deviceDescription;
    e["Device.Connected"] = connected;
    e["Device.Chip"] = "chip" + std::to_string(deviceId);
    e["Device.Mac"] = "AA:BB:CC:00:00:" + std::to_string(deviceId);
    return e;
}

// Devices 7 (online, two relays), 3 (offline) and 9 ("Connected" as text, which does not count).
boost::json::array sampleDevices()
{
    boost::json::array a;
    a.push_back(entry(71, 7, "1", "چراغ پذیرایی", "اتاق نشیمن", "طبقه اول", 1));
    a.push_back(entry(31, 3, "0", "پمپ آب", "حیاط", "کنار باغچه", 0));
    a.push_back(entry(72, 7, "0", "چراغ آشپزخانه", "اتاق نشیمن", "طبقه اول", 1));
    a.push_back(entry(91, 9, "2", "بخاری", "انباری", "", "1"));
    return a;
}

// The window of a fresh client: its own globals and state, the real QML dialog presenter, and the
// application's QML loaded as main loads it.
class Frame
{
public:
    // As main does: the window first, then the restore of the stored state (unless `restore` is false).
    Frame(const std::function<void(TestApp &)> &prepare = {}, bool restore = true)
    {
        app.ctx.dialogs = &presenter;
        if (prepare)
            prepare(app);
        engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/MyApp.qml")));
        if (restore)
            app.start();
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (window) {
            window->requestActivate();
            (void)QTest::qWaitForWindowActive(window);
        }
    }

    MyHomePageState &state() { return *app.state; }

    QObject *object(const QString &name)
    {
        const auto all = findAll(window, [&](QObject *o) { return o->objectName() == name; });
        return all.isEmpty() ? nullptr : all.first();
    }
    QQuickItem *item(const QString &name) { return qobject_cast<QQuickItem *>(object(name)); }

    // Items whose name starts with the prefix and that are on screen, top to bottom.
    QList<QQuickItem *> visibleItems(const QString &prefix)
    {
        QList<QQuickItem *> items;
        for (QObject *o : findAll(window, [&](QObject *o) { return o->objectName().startsWith(prefix); })) {
            auto *i = qobject_cast<QQuickItem *>(o);
            if (i && i->isVisible())
                items << i;
        }
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return items;
    }

    // Sets the login state and the view, rebuilds, and lets the screen appear.
    void show(bool loggedIn, const QString &view)
    {
        state().setIsLoggedIn(loggedIn);
        state().setCurrentView(view);
        state().rebuild();
        settle();
    }

    // Runs pending events and deletions, so replaced screens are gone.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window, button, Qt::NoModifier, centre(item));
    }

    QObject *dialog() { return object(QStringLiteral("messageDialog")); }
    bool dialogOpened() { return dialog() && dialog()->property("opened").toBool(); }
    bool dialogClosed() { return dialog() && !dialog()->property("visible").toBool(); }

    // The dialog's buttons as they stand from left to right.
    QList<QQuickItem *> dialogButtons()
    {
        auto buttons = visibleItems(QStringLiteral("dialogButton_"));
        std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        });
        return buttons;
    }
    QStringList texts(const QList<QQuickItem *> &items)
    {
        QStringList out;
        for (QQuickItem *i : items)
            out << i->property("text").toString();
        return out;
    }

    void save(const QString &file)
    {
        settle();
        window->grabWindow().save(artifactPath(file));
    }

    // Declared in this order so that the window goes first, then the presenter, then the state.
    TestApp app;
    QmlDialogPresenter presenter;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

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
    void deviceList_data();
    void deviceList();
    void deviceListKeyboard();
    void boardIdsBeyond32Bits();
    void largeDeviceList();
    void emptyDeviceList();
    void appBarActions_data();
    void appBarActions();
    void deviceDetail_data();
    void deviceDetail();
    void switchFlip_data();
    void switchFlip();
};

void FrameTest::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    qml_register_types_Lumivoke();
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
    Frame f;
    QVERIFY(f.window);
    f.show(loggedIn, QString());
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
    QTest::newRow("signed out") << false << QStringList{QStringLiteral("ورود")} << "Login" << "Login" << "";
    QTest::newRow("signed in") << true
                               << QStringList{QStringLiteral("دستگاهها"), QStringLiteral("تغییر رمز عبور"),
                                              QStringLiteral("پروفایل"), QStringLiteral("خروج")}
                               << "Profile" << "Profile" << "drawer-logged-in.png";
}

void FrameTest::drawer()
{
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, entries);
    QFETCH(QString, tapped);
    QFETCH(QString, view);
    QFETCH(QString, picture);
    Frame f;
    QVERIFY(f.window);
    f.show(loggedIn, QString());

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
    QTRY_COMPARE(f.state().currentView(), view);
    QTRY_VERIFY(!drawer->property("visible").toBool());
}

void FrameTest::loginScreen()
{
    Frame f;
    QVERIFY(f.window);
    QCOMPARE(f.state().screen(), QStringLiteral("ViewLogin"));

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
    Frame f([](TestApp &app) { app.state->login()->setLoginUsername(QStringLiteral("reza")); });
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
    Frame f;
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
    Frame f([](TestApp &app) { app.seedPreferences({{"IsloggedIn", "0"}, {"AppUsername", "ali"}}); }, false);
    QVERIFY(f.window);
    f.settle();
    QVERIFY(f.item(QStringLiteral("startLogo"))->isVisible());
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
    QTest::newRow("register") << "registerButton" << "Register" << "";
    QTest::newRow("forget password") << "forgetPasswordButton" << "ForgetPassword" << "";
    QTest::newRow("Windows download") << "downloadWindowsButton" << "" << "/windowsapp.zip";
    QTest::newRow("Android download") << "downloadAndroidButton" << "" << "/app-release.apk";
}

void FrameTest::loginButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, view);
    QFETCH(QString, url);
    Frame f;
    QVERIFY(f.window);
    f.app.ctx.serverUrl = QStringLiteral("https://cloud.example");
    f.click(f.item(button));
    QTRY_COMPARE(f.state().currentView(), view);
    if (url.isEmpty()) {
        QVERIFY(f.app.urls.opened.isEmpty());
    } else {
        QCOMPARE(f.app.urls.opened.size(), 1);
        QCOMPARE(f.app.urls.opened.first(), QUrl(QStringLiteral("https://cloud.example") + url));
    }
}

void FrameTest::screenCreatedAnew()
{
    Frame f;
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

    // The Login screen shown again for another view name is created anew: the user-name field starts
    // with the name typed so far, the password field empty, and the keyboard is in the user-name field.
    f.show(false, QStringLiteral("Login"));
    QVERIFY(user.isNull());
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
    QTest::newRow("Escape, no") << "escape" << "no";
    QTest::newRow("Alt+Left, yes") << "altLeft" << "yes";
    QTest::newRow("mouse back button, no") << "mouseBack" << "no";
    QTest::newRow("closing the window, no") << "close" << "no";
    QTest::newRow("closing the window, yes") << "close" << "yes";
    QTest::newRow("closing the window, Escape") << "close" << "escape";
}

void FrameTest::exitDialog()
{
    QFETCH(QString, trigger);
    QFETCH(QString, answer);
    Frame f;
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
    QCOMPARE(f.item(QStringLiteral("dialogTitle"))->property("text").toString(), f.state().tr(QStringLiteral("pleaseConfirm")));
    QCOMPARE(f.item(QStringLiteral("dialogMessage"))->property("text").toString(),
             QStringLiteral("آیا میخواهید برنامه را ترک کنید؟"));
    // "No" then "yes", left to right.
    const auto buttons = f.dialogButtons();
    QCOMPARE(f.texts(buttons), (QStringList{QStringLiteral("خیر"), QStringLiteral("بله")}));
    if (trigger == QLatin1String("escape"))
        f.save(QStringLiteral("exit-dialog.png"));

    if (answer == QLatin1String("escape"))
        QTest::keyClick(f.window, Qt::Key_Escape);
    else
        f.click(answer == QLatin1String("no") ? buttons.at(0) : buttons.at(1));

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
    Frame f;
    QVERIFY(f.window);
    auto task = f.app.ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("internetDisconnected"));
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
    auto next = f.app.ctx.ShowSimpleAlert(QStringLiteral("Success"), QStringLiteral("Description saved successfully."));
    QTRY_VERIFY(f.dialogOpened());
    QCOMPARE(title->property("text").toString(), QStringLiteral("Success"));
    f.click(f.dialogButtons().first());
    QVERIFY(::waitFor(next));
    QCOMPARE(QCoro::waitFor(next).value_or(QString()), QStringLiteral("OK"));
}

void FrameTest::confirm()
{
    Frame f;
    QVERIFY(f.window);
    int confirmed = 0;
    auto task = f.app.ctx.ShowSimpleConfirm(QStringLiteral("removeDevice"), QStringLiteral("removeThisDeviceAlarm"),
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
    Frame f;
    QVERIFY(f.window);
    QQuickItem *bar = f.item(QStringLiteral("busyBar"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());

    LoadingOverlay &overlay = f.app.ctx.loadingOverlay();
    overlay.show();
    QTRY_VERIFY(bar->isVisible());
    // A thin bar along the whole top edge.
    QCOMPARE(bar->mapToScene(QPointF()), QPointF(0, 0));
    QCOMPARE(bar->width(), qreal(f.window->width()));
    QVERIFY(bar->height() > 0 && bar->height() <= 8);
    QCOMPARE(bar->property("indeterminate").toBool(), true);

    // An open dialog stays below it: both live in the overlay layer, the bar on top.
    f.state()._onBackPressed();
    QTRY_VERIFY(f.dialogOpened());
    QQuickItem *dialogBox = f.item(QStringLiteral("dialogTitle"))->parentItem();
    while (dialogBox->parentItem() && dialogBox->parentItem() != bar->parentItem())
        dialogBox = dialogBox->parentItem();
    QCOMPARE(dialogBox->parentItem(), bar->parentItem());
    QVERIFY(bar->z() > dialogBox->z());
    QVERIFY(bar->isVisible());
    f.save(QStringLiteral("busy-over-dialog.png"));

    overlay.hide();
    QTRY_VERIFY(!bar->isVisible());
}

void FrameTest::deviceList_data()
{
    QTest::addColumn<bool>("channelUp");
    QTest::addColumn<QStringList>("badges");
    QTest::addColumn<QString>("picture");
    // Device 7 is connected; 3 is not; 9 says so only as text, which does not count.
    QTest::newRow("channel up") << true << QStringList{"On", "Off", "Off"} << "devices.png";
    QTest::newRow("channel down") << false << QStringList{"Off", "Off", "Off"} << "";
}

void FrameTest::deviceList()
{
    QFETCH(bool, channelUp);
    QFETCH(QStringList, badges);
    QFETCH(QString, picture);
    Frame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    ChannelProbe::setConnected(f.app.channel, channelUp);
    f.show(true, QStringLiteral("Devices"));

    // One row per device, in the order of their first entries.
    const auto rows = f.visibleItems(QStringLiteral("deviceRow_"));
    QStringList ids, names, descriptions, badgeTexts;
    for (QQuickItem *row : rows) {
        ids << row->objectName().mid(10);
        const auto in = [&](const char *name) {
            const auto all = findAll(f.window, [&](QObject *o) {
                auto *i = qobject_cast<QQuickItem *>(o);
                return o->objectName() == QLatin1String(name) && i && row->isAncestorOf(i);
            });
            return all.isEmpty() ? nullptr : qobject_cast<QQuickItem *>(all.first());
        };
        names << in("deviceName")->property("text").toString();
        descriptions << in("deviceDescription")->property("text").toString();
        const QString badge = in("badgeText")->property("text").toString();
        badgeTexts << badge;
        // Green for "On", red for "Off".
        const QColor colour = in("badge")->property("color").value<QColor>();
        if (badge == QLatin1String("On"))
            QVERIFY(colour.green() > colour.red() + 60);
        else
            QVERIFY(colour.red() > colour.green() + 60);
        // The badge is at the row's start: its right side in a right-to-left layout.
        QVERIFY(f.centre(in("badge")).x() > f.centre(in("deviceName")).x());
        QCOMPARE(accessibleName(row), names.last());
    }
    QCOMPARE(ids, (QStringList{"7", "3", "9"}));
    QCOMPARE(names, (QStringList{QStringLiteral("اتاق نشیمن"), QStringLiteral("حیاط"), QStringLiteral("انباری")}));
    QCOMPARE(descriptions, (QStringList{QStringLiteral("طبقه اول"), QStringLiteral("کنار باغچه"), QString()}));
    QCOMPARE(badgeTexts, badges);
    // While the channel is down the rows are the stored ones, and the screen says it is connecting.
    QQuickItem *connecting = f.item(QStringLiteral("connectingLine"));
    QCOMPARE(connecting->isVisible(), !channelUp);
    if (!channelUp) {
        QCOMPARE(f.item(QStringLiteral("connectingText"))->property("text").toString(),
                 QStringLiteral("در حال اتصال به سرور…"));
        QVERIFY(f.item(QStringLiteral("connectingIndicator"))->property("running").toBool());
        f.save(QStringLiteral("devices-connecting.png"));
    }
    if (!picture.isEmpty())
        f.save(picture);

    // A tap opens the device.
    f.click(rows.at(1));
    QTRY_COMPARE(f.state().currentView(), QStringLiteral("DeviceDetail"));
    QCOMPARE(f.state().selectedDeviceId(), 3);
}

void FrameTest::deviceListKeyboard()
{
    Frame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    f.show(true, QStringLiteral("Devices"));
    QVERIFY(f.item(QStringLiteral("deviceRow_9")));

    // Tab reaches the rows; Enter opens the focused one.
    QQuickItem *first = f.item(QStringLiteral("deviceRow_7"));
    for (int i = 0; i < 6 && !first->hasActiveFocus(); ++i)
        QTest::keyClick(f.window, Qt::Key_Tab);
    QVERIFY(first->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_Tab);
    QTRY_VERIFY(f.item(QStringLiteral("deviceRow_3"))->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_COMPARE(f.state().currentView(), QStringLiteral("DeviceDetail"));
    QCOMPARE(f.state().selectedDeviceId(), 3);
}

void FrameTest::boardIdsBeyond32Bits()
{
    // Board and relay ids are whole numbers of any size the service uses: one past 2^32 opens, shows its
    // relays and switches the right one.
    constexpr qint64 board = 4'294'967'301;
    constexpr qint64 relay = 8'589'934'593;
    Frame f;
    QVERIFY(f.window);
    boost::json::array list = sampleDevices();
    list.push_back(entry(relay, board, "0", "کلید بزرگ", "برد بزرگ", "", 1));
    f.app.setList(std::move(list));
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(true, QStringLiteral("Devices"));

    QQuickItem *row = f.item(QStringLiteral("deviceRow_4294967301"));
    QVERIFY(row);
    f.click(row);
    QTRY_COMPARE(f.state().currentView(), QStringLiteral("DeviceDetail"));
    QCOMPARE(f.state().selectedDeviceId(), board);
    f.settle();
    QQuickItem *relayRow = f.item(QStringLiteral("switchRow_8589934593"));
    QVERIFY(relayRow);
    QCOMPARE(relayRow->property("text").toString(), QStringLiteral("کلید بزرگ"));
}

void FrameTest::largeDeviceList()
{
    Frame f;
    QVERIFY(f.window);
    boost::json::array many;
    for (int d = 1; d <= 3000; ++d)
        many.push_back(entry(d, d, "0", "relay", ("Board " + std::to_string(d)).c_str(), "", d % 2));
    f.app.setList(std::move(many));
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(true, QStringLiteral("Devices"));

    QObject *list = f.object(QStringLiteral("deviceList"));
    QCOMPARE(list->property("count").toInt(), 3000);
    // Only the rows in sight exist; the list keeps to the visible area and scrolls by itself.
    const auto rowsMade = [&] {
        return findAll(f.window, [](QObject *o) { return o->objectName().startsWith(QLatin1String("deviceRow_")); })
            .size();
    };
    QVERIFY2(rowsMade() < 60, qPrintable(QString::number(rowsMade())));
    QQuickItem *body = f.item(QStringLiteral("body"));
    QCOMPARE(qobject_cast<QQuickItem *>(list)->height(), body->height());
    QCOMPARE(body->property("contentHeight").toReal(), body->height());

    // Scrolled to its end, the list shows the last board inside the visible area, still with few rows made.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    f.settle();
    QQuickItem *last = f.item(QStringLiteral("deviceRow_3000"));
    QVERIFY(last && last->isVisible());
    QVERIFY(rowsMade() < 60);
    const QPointF lastBottom = last->mapToScene(QPointF(0, last->height()));
    QVERIFY(lastBottom.y() <= body->mapToScene(QPointF(0, body->height())).y() + 1);
}

void FrameTest::emptyDeviceList()
{
    Frame f;
    QVERIFY(f.window);
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(true, QStringLiteral("Devices"));
    QVERIFY(f.item(QStringLiteral("deviceList"))->isVisible());
    QCOMPARE(f.object(QStringLiteral("deviceList"))->property("count").toInt(), 0);
    QVERIFY(f.visibleItems(QStringLiteral("deviceRow_")).isEmpty());
    // A device can still be added.
    QVERIFY(f.item(QStringLiteral("action_addDevice")));
}

void FrameTest::appBarActions_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("next");
    QTest::newRow("device list: add a device") << "Devices" << "action_addDevice" << QStringLiteral("افزودن دستگاه")
                                               << "NewDevice";
    QTest::newRow("device detail: back") << "DeviceDetail" << "action_back" << QStringLiteral("بازگشت") << "Devices";
}

void FrameTest::appBarActions()
{
    QFETCH(QString, view);
    QFETCH(QString, action);
    QFETCH(QString, tooltip);
    QFETCH(QString, next);
    Frame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    f.state().setSelectedDeviceId(7);
    f.show(true, view);

    // Exactly the screen's own action, at the left end of the bar (the end of a right-to-left row).
    const auto actions = f.visibleItems(QStringLiteral("action_"));
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->objectName(), action);
    QCOMPARE(actions.first()->property("tip").toString(), tooltip);
    QVERIFY(f.centre(actions.first()).x() < f.window->width() / 4);
    QVERIFY(f.centre(f.item(QStringLiteral("menuButton"))).x() > f.window->width() * 3 / 4);

    f.click(actions.first());
    QTRY_COMPARE(f.state().currentView(), next);
}

void FrameTest::deviceDetail_data()
{
    QTest::addColumn<bool>("channelUp");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("green");
    QTest::addColumn<QString>("picture");
    QTest::newRow("connected") << true << QStringLiteral("متصل") << true << "detail.png";
    QTest::newRow("channel down") << false << QStringLiteral("قطع") << false << "";
}

void FrameTest::deviceDetail()
{
    QFETCH(bool, channelUp);
    QFETCH(QString, status);
    QFETCH(bool, green);
    QFETCH(QString, picture);
    Frame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    ChannelProbe::setConnected(f.app.channel, channelUp);
    f.state().setSelectedDeviceId(7);
    f.show(true, QStringLiteral("DeviceDetail"));

    QCOMPARE(f.item(QStringLiteral("statusText"))->property("text").toString(), status);
    const QColor dot = f.item(QStringLiteral("statusDot"))->property("color").value<QColor>();
    QCOMPARE(dot.green() > dot.red(), green);
    // The dot comes first: to the right of the text.
    QVERIFY(f.centre(f.item(QStringLiteral("statusDot"))).x() > f.centre(f.item(QStringLiteral("statusText"))).x()
            - f.item(QStringLiteral("statusText"))->width() / 2);

    // One switch row per relay of the device, in list order, each showing its relay's state.
    const auto rows = f.visibleItems(QStringLiteral("switchRow_"));
    QCOMPARE(f.texts(rows), (QStringList{QStringLiteral("چراغ پذیرایی"), QStringLiteral("چراغ آشپزخانه")}));
    QCOMPARE(rows.at(0)->property("checked").toBool(), true);
    QCOMPARE(rows.at(1)->property("checked").toBool(), false);
    if (!picture.isEmpty())
        f.save(picture);
}

void FrameTest::switchFlip_data()
{
    QTest::addColumn<bool>("channelUp");
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("channel up, click") << true << false;
    QTest::newRow("channel up, keyboard") << true << true;
    QTest::newRow("channel down, click") << false << false;
}

void FrameTest::switchFlip()
{
    QFETCH(bool, channelUp);
    QFETCH(bool, keyboard);
    Frame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    ChannelProbe::setConnected(f.app.channel, channelUp);
    f.state().setSelectedDeviceId(7);
    f.show(true, QStringLiteral("DeviceDetail"));

    QQuickItem *row = f.item(QStringLiteral("switchRow_72"));
    QVERIFY(row);
    QCOMPARE(row->property("checked").toBool(), false);
    if (keyboard) {
        for (int i = 0; i < 8 && !row->hasActiveFocus(); ++i)
            QTest::keyClick(f.window, Qt::Key_Tab);
        QVERIFY(row->hasActiveFocus());
        QTest::keyClick(f.window, Qt::Key_Space);
    } else {
        f.click(row);
    }
    f.settle();
    // The relay's state comes from the lists: until one carries the change, the switch shows the state
    // asked for as pending, with its busy sign; a flip that could not be sent changes nothing.
    QCOMPARE(row->property("checked").toBool(), channelUp);
    QCOMPARE(f.item(QStringLiteral("switchPending"))->isVisible(), channelUp);
    if (channelUp) {
        QVERIFY(!f.presenter.isOpen());
        f.save(QStringLiteral("switch-pending.png"));
        if (keyboard)
            QVERIFY(row->hasActiveFocus());
        // The service's next list carries the new state: the same row shows it, and a keyboard user's
        // focus is still on the switch they flipped.
        boost::json::array next = sampleDevices();
        next.at(2).as_object()["Value"] = "1";
        f.app.setList(std::move(next));
        Q_EMIT f.app.channel.deviceListArrived();
        f.settle();
        QCOMPARE(f.item(QStringLiteral("switchRow_72")), row);
        QCOMPARE(row->property("checked").toBool(), true);
        QVERIFY(!f.item(QStringLiteral("switchPending"))->isVisible());
        if (keyboard)
            QVERIFY(row->hasActiveFocus());
    } else {
        QTRY_VERIFY(f.dialogOpened());
        QCOMPARE(f.item(QStringLiteral("dialogTitle"))->property("text").toString(), QStringLiteral("خطا"));
        QCOMPARE(f.item(QStringLiteral("dialogMessage"))->property("text").toString(),
                 QStringLiteral("اتصال اینترنت شما قطع شده است."));
    }
}

QTEST_MAIN(FrameTest)
#include "tst_frame.moc"
