// The boards' access points as the user picks them, on the new-device screen and on the detail screen,
// with the NetworkManager port against a mock of its own. Pictures go under the build folder's artifacts.
#include "support/MockNetworkManager.h"
#include "support/QuickFrame.h"

#include "app/NetworkManagerWifi.h"
#include "core/AppDictionary.h"
#include "devices/DeviceExchange.h"

#include <boost/json.hpp>

#include <memory>

namespace {

const QString kB1 = QStringLiteral("lumivoke_b1");
const QString kB2 = QStringLiteral("lumivoke_b2");

QString fa(const char *key)
{
    return AppDictionary::get(QString::fromLatin1(key), QStringLiteral("fa"));
}

// The computer's Wi-Fi: a device on the home network with a café's open network in range, and the
// boards' access points the test adds.
struct Air
{
    explicit Air(bool withDevice = true)
    {
        if (!nm.ready())
            return;
        if (withDevice) {
            wlan = nm.addWifiDevice();
            const QString home = nm.addAccessPoint(wlan, QStringLiteral("home"), QStringLiteral("HomeNet"), 80);
            nm.addAccessPoint(wlan, QStringLiteral("cafe"), QStringLiteral("Cafe"), 90, false);
            nm.addActiveNetwork(wlan, QStringLiteral("home"), QStringLiteral("HomeNet"), home);
        } else {
            nm.addEthernetDevice();
        }
        NetworkManagerLimits limits;
        limits.scan = std::chrono::milliseconds(200);
        limits.poll = std::chrono::milliseconds(20);
        port = std::make_unique<NetworkManagerWifi>(nm.clientBus(), limits);
    }

    MockNetworkManager nm;
    QString wlan;
    std::unique_ptr<NetworkManagerWifi> port;
};

} // namespace

class WifiPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void newDeviceOffersTheBoards();
    void newDeviceSaysWhyThereIsNoList_data();
    void newDeviceSaysWhyThereIsNoList();
    void detailOffersTheSamePicker();
};

void WifiPickerTest::initTestCase()
{
    setUpQuickControls();
}

void WifiPickerTest::init()
{
    if (const QString missing = MockNetworkManager::missingTools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void WifiPickerTest::newDeviceOffersTheBoards()
{
    Air air;
    QVERIFY2(air.nm.ready(), qPrintable(air.nm.error));
    air.nm.addAccessPoint(air.wlan, QStringLiteral("b1"), kB1, 70);
    air.nm.addAccessPoint(air.wlan, QStringLiteral("b2"), kB2, 50);
    AppFrame f([&](TestApp &app) { app.ctx.wifi = air.port.get(); });
    QVERIFY(f.window);
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(Screen::NewDevice);
    DeviceExchange &exchange = *f.state().exchange();

    // Only the boards' access points, the strongest first, each named by its network for a screen reader.
    QTRY_COMPARE_WITH_TIMEOUT(f.texts(f.visibleItems(QStringLiteral("boardWifi_"))), (QStringList{kB1, kB2}), 20000);
    for (QQuickItem *row : f.visibleItems(QStringLiteral("boardWifi_")))
        QCOMPARE(accessibleName(row), row->property("text").toString());
    QCOMPARE(f.text(QStringLiteral("boardWifiTitle")), fa("boardWifiTitle"));
    QCOMPARE(f.item(QStringLiteral("boardWifiTitle"))->property("effectiveHorizontalAlignment").toInt(),
             int(Qt::AlignRight));
    QCOMPARE(accessibleName(f.item(QStringLiteral("boardWifiRefresh"))), QStringLiteral("جستجوی دوباره"));
    QVERIFY(!f.shown(QStringLiteral("boardWifiMessage")));
    // The first stage: above the verify button, which keeps the keyboard at the start.
    QVERIFY(f.top(QStringLiteral("boardWifiRefresh")) < f.top(QStringLiteral("verifyButton")));
    QCOMPARE(f.focused(), QStringLiteral("verifyButton"));
    QCOMPARE(exchange.chosenAccessPoint(), QString());

    // Picked with a click, with a screen reader's press, and with the keyboard; the chosen one stands out.
    QQuickItem *b1 = f.item(QStringLiteral("boardWifi_") + kB1);
    QQuickItem *b2 = f.item(QStringLiteral("boardWifi_") + kB2);
    f.click(b2);
    QCOMPARE(exchange.chosenAccessPoint(), kB2);
    QVERIFY(b2->property("highlighted").toBool());
    QVERIFY(!b1->property("highlighted").toBool());
    QVERIFY(pressAccessibly(b1));
    QCOMPARE(exchange.chosenAccessPoint(), kB1);
    QVERIFY(b1->property("highlighted").toBool() && !b2->property("highlighted").toBool());
    b1->forceActiveFocus();
    QCOMPARE(f.tabPath(3), (QStringList{QStringLiteral("boardWifi_") + kB1, QStringLiteral("boardWifi_") + kB2,
                                        QStringLiteral("boardWifiRefresh"), QStringLiteral("verifyButton")}));
    b2->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Return);
    QCOMPARE(exchange.chosenAccessPoint(), kB2);
    f.save(QStringLiteral("new-device-wifi.png"));

    // A board switched on since shows after a new search; the choice stays.
    air.nm.addAccessPoint(air.wlan, QStringLiteral("b3"), QStringLiteral("lumivoke_b3"), 95);
    f.click(f.item(QStringLiteral("boardWifiRefresh")));
    QTRY_COMPARE_WITH_TIMEOUT(f.texts(f.visibleItems(QStringLiteral("boardWifi_"))),
                              (QStringList{QStringLiteral("lumivoke_b3"), kB1, kB2}), 20000);
    QCOMPARE(exchange.chosenAccessPoint(), kB2);
}

void WifiPickerTest::newDeviceSaysWhyThereIsNoList_data()
{
    QTest::addColumn<bool>("withDevice");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<QString>("message");
    QTest::newRow("no board in range") << true << QByteArray() << true << fa("boardWifiNoneInRange");
    QTest::newRow("no Wi-Fi adapter") << false << QByteArray() << true
                                      << fa("boardWifiListFailed").replace("{reason}", fa("wifiNoAdapter"));
    QTest::newRow("automatic joining off") << true << QByteArray("[wifi]\nautoJoin=false\n") << false << "";
}

void WifiPickerTest::newDeviceSaysWhyThereIsNoList()
{
    QFETCH(bool, withDevice);
    QFETCH(QByteArray, ini);
    QFETCH(bool, picker);
    QFETCH(QString, message);
    Air air(withDevice);
    QVERIFY2(air.nm.ready(), qPrintable(air.nm.error));
    QTemporaryDir config;
    if (!ini.isEmpty()) {
        QFile file(config.filePath(QStringLiteral("settings.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    QuickFrame f(Settings::load(config.path()));
    f.app.ctx.wifi = air.port.get();
    f.load([&] { f.app.start(); });
    QVERIFY(f.window);
    f.show(Screen::NewDevice);

    QCOMPARE(f.shown(QStringLiteral("newDeviceWifiPicker")), picker);
    QVERIFY(f.shown(QStringLiteral("verifyButton")));
    if (picker) {
        // One line says why, in place of the list.
        QTRY_COMPARE_WITH_TIMEOUT(f.text(QStringLiteral("boardWifiMessage")), message, 20000);
        QVERIFY(f.shown(QStringLiteral("boardWifiMessage")));
        QVERIFY(f.visibleItems(QStringLiteral("boardWifi_")).isEmpty());
        QVERIFY(f.item(QStringLiteral("boardWifiRefresh"))->isEnabled());
    } else {
        // Nothing was asked of the Wi-Fi at all.
        QTest::qWait(100);
        QVERIFY(air.nm.callsOf(air.wlan, QStringLiteral("RequestScan")).isEmpty());
    }
}

void WifiPickerTest::detailOffersTheSamePicker()
{
    Air air;
    QVERIFY2(air.nm.ready(), qPrintable(air.nm.error));
    air.nm.addAccessPoint(air.wlan, QStringLiteral("b1"), kB1, 70);
    air.nm.addAccessPoint(air.wlan, QStringLiteral("b2"), kB2, 50);
    AppFrame f([&](TestApp &app) { app.ctx.wifi = air.port.get(); });
    QVERIFY(f.window);
    f.app.setList(boardSeven());
    ChannelProbe::setConnected(f.app.channel, true);
    f.state().setSelectedDeviceId(7);
    f.show(Screen::DeviceDetail);

    QVERIFY(f.shown(QStringLiteral("detailWifiPicker")));
    QTRY_COMPARE_WITH_TIMEOUT(f.texts(f.visibleItems(QStringLiteral("boardWifi_"))), (QStringList{kB1, kB2}), 20000);
    // Above the board's Wi-Fi change and the maintenance buttons, which use it.
    QVERIFY(f.top(QStringLiteral("boardWifiRefresh")) < f.top(QStringLiteral("saveWifiButton")));
    QVERIFY(f.top(QStringLiteral("boardWifiRefresh")) < f.top(QStringLiteral("restartButton")));
    // The screen scrolls: picked the way a screen reader does, wherever the card is.
    QVERIFY(pressAccessibly(f.item(QStringLiteral("boardWifi_") + kB1)));
    QCOMPARE(f.state().exchange()->chosenAccessPoint(), kB1);
}

QTEST_MAIN(WifiPickerTest)
#include "tst_wifipicker.moc"
