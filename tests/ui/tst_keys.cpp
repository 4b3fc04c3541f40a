// Enter, Return and Space on the controls that open another screen: the key that opened it presses
// nothing there, however long it is held (its auto-repeats, and its release, go nowhere).
#include "support/QuickFrame.h"

#include "account/ChangePasswordState.h"
#include "devices/NewDeviceState.h"

class KeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpQuickControls(); }
    void keyOnTheAppBarAction_data();
    void keyOnTheAppBarAction();
    void keyOnADrawerEntry_data();
    void keyOnADrawerEntry();
};

void KeysTest::keyOnTheAppBarAction_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// The app bar's "+" opens the new-device screen, whose first button takes the keyboard: the key that
// pressed "+", held and then let go, does not press that button too (no verification starts).
void KeysTest::keyOnTheAppBarAction()
{
    QFETCH(int, key);
    AppFrame f;
    QVERIFY(f.window);
    f.app.ctx.session.signIn(QStringLiteral("ali"), QStringLiteral("tok"));
    f.show(Screen::DeviceList);
    QQuickItem *add = f.item(QStringLiteral("action_addDevice"));
    add->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(add->hasActiveFocus());

    sendKey(f.window, QEvent::KeyPress, key, false);
    f.settle();
    holdKey(f.window, key);
    sendKey(f.window, QEvent::KeyRelease, key, false);
    f.settle();
    QCOMPARE(f.state().currentView(), Screen::NewDevice);
    QVERIFY(!f.state().newDevice()->running());
    QVERIFY(!f.presenter.isOpen());
    QCOMPARE(f.focused(), QStringLiteral("verifyButton"));
}

void KeysTest::keyOnADrawerEntry_data()
{
    keyOnTheAppBarAction_data();
}

// The drawer's "change password" opens a screen whose first field takes the keyboard, and each field's
// Enter moves on to the next until the last one sends the change: the key that pressed the entry, held
// and then let go, walks none of them (no "passwords cannot be empty" comes up).
void KeysTest::keyOnADrawerEntry()
{
    QFETCH(int, key);
    AppFrame f;
    QVERIFY(f.window);
    f.app.ctx.session.signIn(QStringLiteral("ali"), QStringLiteral("tok"));
    f.show(Screen::DeviceList);
    f.click(f.item(QStringLiteral("menuButton")));
    QTRY_VERIFY(f.object(QStringLiteral("drawer"))->property("opened").toBool());
    QQuickItem *entry = f.item(QStringLiteral("drawerEntry_ChangePassword"));
    entry->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(entry->hasActiveFocus());

    sendKey(f.window, QEvent::KeyPress, key, false);
    f.settle();
    QCOMPARE(f.state().currentView(), Screen::DeviceList); // pressed when let go, not before
    holdKey(f.window, key);
    sendKey(f.window, QEvent::KeyRelease, key, false);
    f.settle();
    QCOMPARE(f.state().currentView(), Screen::ChangePassword);
    QTRY_COMPARE(f.focused(), QStringLiteral("changeCurrentPasswordField"));
    // Whatever of the key still comes (a repeat, a release) goes nowhere.
    holdKey(f.window, key);
    sendKey(f.window, QEvent::KeyRelease, key, false);
    f.settle();
    QCOMPARE(f.focused(), QStringLiteral("changeCurrentPasswordField"));
    QCOMPARE(f.state().changePassword()->changePasswordMessage(), QString());
    QVERIFY(!f.presenter.isOpen());
}

QTEST_MAIN(KeysTest)
#include "tst_keys.moc"
