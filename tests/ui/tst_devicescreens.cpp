// The device screens as the user sees them: the device list, the top of the device detail screen with its
// switches, and the new-device screen's stages, loaded from the QML module offscreen. Pictures go under the
// build folder's artifacts.
#include "support/QuickFrame.h"

#include "devices/DeviceExchange.h"
#include "devices/NewDeviceState.h"

#include <boost/json.hpp>
#include <QAccessible>

namespace {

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

// The sample devices listed and board 7's detail shown, with the channel up or down.
void showDetailOf7(AppFrame &f, bool channelUp)
{
    f.app.setList(sampleDevices());
    ChannelProbe::setConnected(f.app.channel, channelUp);
    f.state().setSelectedDeviceId(7);
    f.show(Screen::DeviceDetail);
}

} // namespace

class DeviceScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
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
    void newDeviceStages_data();
    void newDeviceStages();
    void detailInEnglish();
};

void DeviceScreensTest::initTestCase()
{
    setUpQuickControls();
}

void DeviceScreensTest::deviceList_data()
{
    QTest::addColumn<bool>("channelUp");
    QTest::addColumn<QStringList>("badges");
    QTest::addColumn<QString>("picture");
    // Device 7 is connected; 3 is not; 9 says so only as text, which does not count.
    QTest::newRow("channel up") << true << QStringList{"On", "Off", "Off"} << "devices.png";
    QTest::newRow("channel down") << false << QStringList{"Off", "Off", "Off"} << "";
}

void DeviceScreensTest::deviceList()
{
    QFETCH(bool, channelUp);
    QFETCH(QStringList, badges);
    QFETCH(QString, picture);
    AppFrame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    ChannelProbe::setConnected(f.app.channel, channelUp);
    f.show(Screen::DeviceList);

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
    QTRY_COMPARE(f.state().currentView(), Screen::DeviceDetail);
    QCOMPARE(f.state().selectedDeviceId(), 3);
}

void DeviceScreensTest::deviceListKeyboard()
{
    AppFrame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    f.show(Screen::DeviceList);
    QVERIFY(f.item(QStringLiteral("deviceRow_9")));

    // Tab reaches the rows; Enter opens the focused one.
    QQuickItem *first = f.item(QStringLiteral("deviceRow_7"));
    for (int i = 0; i < 6 && !first->hasActiveFocus(); ++i)
        QTest::keyClick(f.window, Qt::Key_Tab);
    QVERIFY(first->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_Tab);
    QTRY_VERIFY(f.item(QStringLiteral("deviceRow_3"))->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_Return);
    QTRY_COMPARE(f.state().currentView(), Screen::DeviceDetail);
    QCOMPARE(f.state().selectedDeviceId(), 3);
}

void DeviceScreensTest::boardIdsBeyond32Bits()
{
    // Board and relay ids are whole numbers of any size the service uses: one past 2^32 opens, shows its
    // relays and switches the right one.
    constexpr qint64 board = 4'294'967'301;
    constexpr qint64 relay = 8'589'934'593;
    AppFrame f;
    QVERIFY(f.window);
    boost::json::array list = sampleDevices();
    list.push_back(entry(relay, board, "0", "کلید بزرگ", "برد بزرگ", "", 1));
    f.app.setList(std::move(list));
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(Screen::DeviceList);

    QQuickItem *row = f.item(QStringLiteral("deviceRow_4294967301"));
    QVERIFY(row);
    f.click(row);
    QTRY_COMPARE(f.state().currentView(), Screen::DeviceDetail);
    QCOMPARE(f.state().selectedDeviceId(), board);
    f.settle();
    QQuickItem *relayRow = f.item(QStringLiteral("switchRow_8589934593"));
    QVERIFY(relayRow);
    QCOMPARE(relayRow->property("text").toString(), QStringLiteral("کلید بزرگ"));
}

void DeviceScreensTest::largeDeviceList()
{
    AppFrame f;
    QVERIFY(f.window);
    boost::json::array many;
    for (int d = 1; d <= 3000; ++d)
        many.push_back(entry(d, d, "0", "relay", ("Board " + std::to_string(d)).c_str(), "", d % 2));
    f.app.setList(std::move(many));
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(Screen::DeviceList);

    QObject *list = f.object(QStringLiteral("deviceList"));
    QCOMPARE(list->property("count").toInt(), 3000);
    // Only the rows in sight exist; the list keeps to the visible area and scrolls by itself.
    const auto rowsMade = [&] {
        return findAll(f.window, [](QObject *o) { return o->objectName().startsWith(QLatin1String("deviceRow_")); })
            .size();
    };
    QVERIFY2(rowsMade() < 60, qPrintable(QString::number(rowsMade())));
    QQuickItem *body = f.item(QStringLiteral("body"));
    // The screen takes the body; the list the rest of it below the search field, to the body's bottom.
    QCOMPARE(f.item(QStringLiteral("viewDevices"))->height(), body->height());
    auto *listItem = qobject_cast<QQuickItem *>(list);
    QCOMPARE(listItem->mapToScene(QPointF(0, listItem->height())).y(),
             body->mapToScene(QPointF(0, body->height())).y());
    QVERIFY(listItem->height() > body->height() / 2);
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

void DeviceScreensTest::emptyDeviceList()
{
    AppFrame f;
    QVERIFY(f.window);
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(Screen::DeviceList);
    QVERIFY(f.item(QStringLiteral("deviceList"))->isVisible());
    QCOMPARE(f.object(QStringLiteral("deviceList"))->property("count").toInt(), 0);
    QVERIFY(f.visibleItems(QStringLiteral("deviceRow_")).isEmpty());
    // A device can still be added.
    QVERIFY(f.item(QStringLiteral("action_addDevice")));
}

void DeviceScreensTest::appBarActions_data()
{
    QTest::addColumn<Screen>("view");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<Screen>("next");
    QTest::newRow("device list: add a device") << Screen::DeviceList << "action_addDevice" << QStringLiteral("افزودن دستگاه")
                                               << Screen::NewDevice;
    QTest::newRow("device detail: back") << Screen::DeviceDetail << "action_back" << QStringLiteral("بازگشت")
                                         << Screen::DeviceList;
}

void DeviceScreensTest::appBarActions()
{
    QFETCH(Screen, view);
    QFETCH(QString, action);
    QFETCH(QString, tooltip);
    QFETCH(Screen, next);
    AppFrame f;
    QVERIFY(f.window);
    f.app.setList(sampleDevices());
    f.state().setSelectedDeviceId(7);
    f.show(view);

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

void DeviceScreensTest::deviceDetail_data()
{
    QTest::addColumn<bool>("channelUp");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("green");
    QTest::addColumn<QString>("picture");
    QTest::newRow("connected") << true << QStringLiteral("متصل") << true << "detail.png";
    QTest::newRow("channel down") << false << QStringLiteral("قطع") << false << "";
}

void DeviceScreensTest::deviceDetail()
{
    QFETCH(bool, channelUp);
    QFETCH(QString, status);
    QFETCH(bool, green);
    QFETCH(QString, picture);
    AppFrame f;
    QVERIFY(f.window);
    showDetailOf7(f, channelUp);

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

void DeviceScreensTest::switchFlip_data()
{
    QTest::addColumn<bool>("channelUp");
    QTest::addColumn<QString>("how");
    QTest::newRow("channel up, click") << true << "click";
    QTest::newRow("channel up, keyboard") << true << "keyboard";
    QTest::newRow("channel up, screen reader") << true << "accessible";
    QTest::newRow("channel down, click") << false << "click";
}

void DeviceScreensTest::switchFlip()
{
    QFETCH(bool, channelUp);
    QFETCH(QString, how);
    const bool keyboard = how == QLatin1String("keyboard");
    AppFrame f;
    QVERIFY(f.window);
    showDetailOf7(f, channelUp);

    QQuickItem *row = f.item(QStringLiteral("switchRow_72"));
    QVERIFY(row);
    QCOMPARE(row->property("checked").toBool(), false);
    if (how == QLatin1String("accessible")) {
        // A screen reader meets an on/off control named by its relay, with its state, that it can press.
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(row);
        QVERIFY(control && control->actionInterface());
        QCOMPARE(control->role(), QAccessible::CheckBox);
        QCOMPARE(control->text(QAccessible::Name), row->property("text").toString());
        QVERIFY(control->state().checkable);
        QVERIFY(!control->state().checked);
        QVERIFY(control->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        f.settle();
        QCOMPARE(bool(control->state().checked), channelUp);
    } else if (keyboard) {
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

void DeviceScreensTest::newDeviceStages_data()
{
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("networkSent");
    // The controls on screen, top to bottom, with the label the user reads on or above each.
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("labels");
    // The button of the stage's next step, the one set off in the accent colour.
    QTest::addColumn<QString>("nextStep");
    // The stage's message line under its button, and what it says.
    QTest::addColumn<QString>("messageLine");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("picture");

    const QString verify = QStringLiteral("تایید دستگاه");
    const QString network = QStringLiteral("نام کاربری");
    const QString password = QStringLiteral("رمز عبور");
    const QString save = QStringLiteral("ذخیره شبکه وایفای");
    QTest::newRow("board not verified yet")
        << false << false << QStringList{"verifyButton"} << QStringList{verify} << "verifyButton"
        << "verifyMessage" << "Connection refused" << "new-device-verify.png";
    QTest::newRow("board verified: home network")
        << true << false
        << QStringList{"verifyButton", "networkNameField", "networkPasswordField", "saveNetworkButton"}
        << QStringList{verify, network, password, save} << "saveNetworkButton" << "newWifiMessage"
        << QStringLiteral("تنظیمات وایفای ذخیره نشد.") << "new-device-network.png";
    QTest::newRow("network sent: add the device")
        << true << true
        << QStringList{"verifyButton", "networkNameField", "networkPasswordField", "saveNetworkButton",
                       "addDeviceButton"}
        << QStringList{verify, network, password, save, QStringLiteral("افزودن دستگاه")} << "addDeviceButton"
        << "addDeviceMessage" << QStringLiteral("افزودن دستگاه انجام نشد.") << "new-device-add.png";
}

void DeviceScreensTest::newDeviceStages()
{
    QFETCH(bool, verified);
    QFETCH(bool, networkSent);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, labels);
    QFETCH(QString, nextStep);
    QFETCH(QString, messageLine);
    QFETCH(QString, message);
    QFETCH(QString, picture);
    AppFrame f;
    QVERIFY(f.window);
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(Screen::NewDevice);
    QVERIFY(f.item(QStringLiteral("newDeviceCard")));
    // The board's login tells its MAC and chip; the board answers the network change.
    NewDeviceState &s = *f.state().newDevice();
    if (verified) {
        f.state().exchange()->setDeviceMac(QStringLiteral("AA:BB:CC:00:00:2A"));
        f.state().exchange()->setDeviceChip(QStringLiteral("chip42"));
    }
    s.setNewWifiSent(networkSent);
    if (messageLine == QLatin1String("verifyMessage"))
        f.state().exchange()->setVerifyMessage(message);
    else if (messageLine == QLatin1String("newWifiMessage"))
        s.setNewWifiMessage(message);
    else
        s.setAddDeviceMessage(message);
    f.settle();

    // Exactly the stage's controls are on screen, top to bottom, each named for a screen reader by the
    // label the user reads on it or above it.
    const QStringList every{"verifyButton", "networkNameField", "networkPasswordField", "saveNetworkButton",
                            "addDeviceButton"};
    for (const QString &name : every)
        QVERIFY2(f.shown(name) == controls.contains(name), qPrintable(name));
    QCOMPARE(f.shown(QStringLiteral("fillNetworkWifi")), verified);
    qreal previous = -1;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QString &name = controls.at(i);
        const bool field = name.endsWith(QLatin1String("Field"));
        const QString label = field ? name.chopped(5) + QStringLiteral("Label") : name;
        QCOMPARE(f.text(label), labels.at(i));
        QCOMPARE(accessibleName(f.item(name)), labels.at(i));
        QVERIFY(f.top(label) <= f.top(name));
        QVERIFY2(f.top(label) > previous, qPrintable(name));
        previous = f.top(name);
        if (!field)
            QCOMPARE(f.item(name)->property("highlighted").toBool(), name == nextStep);
    }
    if (verified)
        QCOMPARE(f.text(QStringLiteral("fillNetworkWifi")), QStringLiteral("لطفاً شبکه وایفای را پر کنید."));
    // The message line shows under the button it belongs to; the others take no room.
    for (const char *line : {"verifyMessage", "newWifiMessage", "addDeviceMessage"})
        QVERIFY2(f.shown(QLatin1String(line)) == (messageLine == QLatin1String(line)), line);
    QCOMPARE(f.text(messageLine), message);
    const QString button = messageLine == QLatin1String("verifyMessage")    ? QStringLiteral("verifyButton")
                           : messageLine == QLatin1String("newWifiMessage") ? QStringLiteral("saveNetworkButton")
                                                                            : QStringLiteral("addDeviceButton");
    QVERIFY(f.top(messageLine) > f.top(button));

    // Right to left: the card stands in the middle, and every text of the screen, typed or shown, starts at
    // its right edge.
    QQuickItem *card = f.item(QStringLiteral("newDeviceCard"));
    QVERIFY(qAbs(f.centre(card).x() - f.window->width() / 2) <= 1);
    QStringList texts{messageLine};
    if (verified)
        texts << QStringList{"fillNetworkWifi", "networkNameLabel", "networkNameField", "networkPasswordLabel",
                             "networkPasswordField"};
    for (const QString &name : texts)
        QVERIFY2(f.item(name)->property("effectiveHorizontalAlignment").toInt() == int(Qt::AlignRight),
                 qPrintable(name));
    f.save(picture);

    // The keyboard starts on the first step; Tab goes down the card, and from its last control on to the
    // app bar, without stopping on a control of a later stage.
    QCOMPARE(f.focused(), QStringLiteral("verifyButton"));
    QCOMPARE(f.tabPath(controls.size() - 1), controls);
    QTest::keyClick(f.window, Qt::Key_Tab);
    QCOMPARE(f.focused(), QStringLiteral("menuButton"));

    // What is typed into the network fields is kept for the board; Enter in the name goes on to the
    // password, which stays hidden.
    if (verified) {
        f.item(QStringLiteral("networkNameField"))->forceActiveFocus();
        typeText(f.window, QStringLiteral("HomeNet"));
        QCOMPARE(s.newWifiUsername(), QStringLiteral("HomeNet"));
        QTest::keyClick(f.window, Qt::Key_Return);
        QTRY_COMPARE(f.focused(), QStringLiteral("networkPasswordField"));
        typeText(f.window, QStringLiteral("pa55word"));
        QCOMPARE(s.newWifiPassword(), QStringLiteral("pa55word"));
        QCOMPARE(s.newWifiUsername(), QStringLiteral("HomeNet"));
        QQuickItem *secret = f.item(QStringLiteral("networkPasswordField"));
        QCOMPARE(secret->property("echoMode").toInt(), 2); // TextInput.Password
        QVERIFY(!secret->property("displayText").toString().contains(QStringLiteral("pa55word")));
        QCOMPARE(f.text(QStringLiteral("networkNameField")), QStringLiteral("HomeNet"));
    }
}

// The detail screen after a switch to English: its texts in English, laid out left to right (the back
// button at the right end of the bar, the status at the left).
void DeviceScreensTest::detailInEnglish()
{
    AppFrame f;
    QVERIFY(f.window);
    showDetailOf7(f, true);
    f.state().switchLanguage();
    f.settle();

    QTRY_COMPARE(f.item(QStringLiteral("statusText"))->property("text").toString(), QStringLiteral("Connected"));
    const int width = f.window->width();
    // Laid out left to right at the next layout pass (the screen stays; it is not created anew).
    QTRY_VERIFY(f.item(QStringLiteral("statusText"))->mapToScene(QPointF(0, 0)).x() < width / 2);
    const auto actions = f.visibleItems(QStringLiteral("action_"));
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->property("tip").toString(), QStringLiteral("Back"));
    QTRY_VERIFY(f.centre(actions.first()).x() > width * 3 / 4);
    f.save(QStringLiteral("detail-english.png"));
}

QTEST_MAIN(DeviceScreensTest)
#include "tst_devicescreens.moc"
