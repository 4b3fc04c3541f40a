// The device list: grouping entries into devices, the online badges, the switch rows, and what flipping a
// switch does when the channel is down.
#include "support/ScriptedWsServer.h"
#include "support/TestApp.h"

#include "link/Channel.h"
#include "link/DeviceListMessage.h"

#include "core/DisplayText.h"
#include "core/Json.h"
#include "devices/DeviceListModel.h"
#include "devices/DeviceSummary.h"
#include "devices/SwitchListModel.h"

#include <boost/json.hpp>
#include <QSignalSpy>
#include <QTest>

namespace {

boost::json::array parseList(const char *json)
{
    return boost::json::parse(json).as_array();
}

// A minimal complete entry of switch `id` on device `deviceId`.
boost::json::object entry(int id, int deviceId, boost::json::object extra = {})
{
    boost::json::object e;
    e["Id"] = id;
    e["Key"] = "k" + std::to_string(id);
    e["Name"] = "Relay" + std::to_string(id);
    e["Description"] = "کلید " + std::to_string(id);
    e["DeviceId"] = deviceId;
    e["Device.Id"] = deviceId;
    e["Device.Key"] = "dev" + std::to_string(deviceId);
    e["Device.Chip"] = "chip" + std::to_string(deviceId);
    e["Device.Mac"] = "mac" + std::to_string(deviceId);
    for (auto &kv : extra)
        e[kv.key()] = kv.value();
    return e;
}

} // namespace

class DeviceListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayBounds_data();
    void displayBounds();
    void hugeTextsAreBounded();
    void groupsByFirstEntry();
    void summaryDefaultsAndUnshowableEntries();
    void damagedBytesInAnObjectKey();
    void badges_data();
    void badges();
    void switchRows_data();
    void switchRows();
    void freshListKeepsRows();
    void selectingAndAdding();
    void switchWhileChannelDown();
    void commandsOnALiveChannel();
};

void DeviceListTest::groupsByFirstEntry()
{
    boost::json::array list;
    list.push_back(entry(1, 7, {{"Device.Name", "اول"}, {"Device.Description", "از ورودی اول"}}));
    list.push_back(entry(2, 3, {{"Device.Name", "سه"}}));
    list.push_back(entry(3, 7, {{"Device.Name", "نام دیگر"}, {"Device.Connected", 1}}));
    list.push_back(entry(4, 9, {{"Device.Name", "نه"}}));

    const auto summaries = summarizeDevices(DeviceList::fromJson(list));
    QCOMPARE(summaries.size(), size_t(3));
    QCOMPARE(summaries[0].id, 7);
    QCOMPARE(summaries[1].id, 3);
    QCOMPARE(summaries[2].id, 9);
    // Device fields of the later entries of a device are not read.
    QCOMPARE(summaries[0].name, QStringLiteral("اول"));
    QCOMPARE(summaries[0].description, QStringLiteral("از ورودی اول"));
    QVERIFY(!summaries[0].connected);

    const QVariantMap map = summaries[0].toVariantMap();
    QCOMPARE(map.value("Id").toLongLong(), 7);
    QCOMPARE(map.value("Key").toString(), QStringLiteral("dev7"));
    QCOMPARE(map.value("Chip").toString(), QStringLiteral("chip7"));
    QCOMPARE(map.value("Mac").toString(), QStringLiteral("mac7"));
    QCOMPARE(map.value("Device.DisconnectionTimeOut").toInt(), 0);

    // The list shows the same rows in the same order.
    TestApp app;
    app.setList(list);
    app.state->show(Screen::DeviceList);
    app.state->rebuild();
    DeviceListModel *model = app.state->deviceList()->devices();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->data(model->index(1), DeviceListModel::NameRole).toString(), QStringLiteral("سه"));
    QCOMPARE(model->data(model->index(2), DeviceListModel::IdRole).toLongLong(), 9);
    QCOMPARE(app.state->appBarActions(), QStringList{QStringLiteral("addDevice")});
}

void DeviceListTest::summaryDefaultsAndUnshowableEntries()
{
    const auto list = parseList(R"([
        {"Id":1,"Key":"a","Name":"R1","Description":"","Device.Id":5,"Device.Key":12,"Device.Chip":"c",
         "Device.Mac":"m","Device.Name":null},
        {"Id":2,"Key":"b","Name":"R1","Description":"","Device.Id":"6","Device.Key":"k","Device.Chip":"c","Device.Mac":"m"},
        {"Id":3,"Key":"c","Name":"R1","Description":"","Device.Id":8,"Device.Chip":"c","Device.Mac":"m"},
        "not an entry"
    ])");
    const auto summaries = summarizeDevices(DeviceList::fromJson(list));
    // Entries without a numeric "Device.Id" or without "Device.Key" cannot be shown.
    QCOMPARE(summaries.size(), size_t(1));
    QCOMPARE(summaries[0].id, 5);
    QCOMPARE(summaries[0].name, QString());
    QCOMPARE(summaries[0].description, QString());
    QCOMPARE(jsonText(summaries[0].key), QStringLiteral("12"));
}

// A stored list file whose bytes were damaged inside a board's key that is an object: the list still
// reads and groups (a replacement character where the byte was), instead of ending the program.
void DeviceListTest::damagedBytesInAnObjectKey()
{
    const std::string text =
        "{\"command\":\"ongetswitches\",\"data\":[{\"Id\":1,\"Key\":\"a\",\"Name\":\"R1\","
        "\"Device.Id\":5,\"Device.Key\":{\"k\":\"x\xff\xc5y\"},\"Device.Chip\":\"c\","
        "\"Device.Mac\":\"m\"}]}";
    const ChannelMessage message = parseChannelMessage(text);
    QVERIFY(message.isDeviceList);
    const auto summaries = summarizeDevices(message.list);
    QCOMPARE(summaries.size(), size_t(1));
    QCOMPARE(summaries[0].id, 5);
    QVERIFY(jsonText(summaries[0].key).startsWith(QStringLiteral("{\"k\":\"x")));
}

void DeviceListTest::badges_data()
{
    QTest::addColumn<QString>("connected"); // JSON text of "Device.Connected", empty for absent
    QTest::addColumn<bool>("channelUp");
    QTest::addColumn<bool>("online");
    QTest::newRow("1, channel up") << "1" << true << true;
    QTest::newRow("1, channel down") << "1" << false << false;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("absent") << "" << true << false;
    QTest::newRow("text \"1\"") << "\"1\"" << true << false;
    QTest::newRow("true") << "true" << true << false;
}

void DeviceListTest::badges()
{
    QFETCH(QString, connected);
    QFETCH(bool, channelUp);
    QFETCH(bool, online);
    TestApp app;
    boost::json::object extra;
    if (!connected.isEmpty())
        extra["Device.Connected"] = boost::json::parse(connected.toStdString());
    app.setList({entry(1, 4, extra)});
    ChannelProbe::setConnected(app.channel, channelUp);
    app.state->show(Screen::DeviceList);
    app.state->rebuild();
    DeviceListModel *model = app.state->deviceList()->devices();
    QCOMPARE(model->data(model->index(0), DeviceListModel::OnlineRole).toBool(), online);

    // The badges follow the channel on the next rebuild, without a new list.
    ChannelProbe::setConnected(app.channel, !channelUp);
    app.state->rebuild();
    const bool onlineAfter = !channelUp && (connected == QLatin1String("1"));
    QCOMPARE(model->data(model->index(0), DeviceListModel::OnlineRole).toBool(), onlineAfter);

    // The detail screen's status line agrees with the badge.
    app.state->show(Screen::DeviceDetail);
    app.state->setSelectedDeviceId(4);
    app.state->rebuild();
    QCOMPARE(app.state->deviceConnected(), onlineAfter);
}

void DeviceListTest::switchRows_data()
{
    QTest::addColumn<QString>("value"); // JSON text of "Value", empty for absent
    QTest::addColumn<bool>("on");
    QTest::newRow("\"0\"") << "\"0\"" << false;
    QTest::newRow("\"1\"") << "\"1\"" << true;
    QTest::newRow("\"2\"") << "\"2\"" << true;
    QTest::newRow("absent") << "" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("\"-1\"") << "\"-1\"" << false;
}

void DeviceListTest::switchRows()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    TestApp app;
    boost::json::object extra;
    if (!value.isEmpty())
        extra["Value"] = boost::json::parse(value.toStdString());
    // Another device's switch (12) is not shown.
    app.setList({entry(11, 4, extra), entry(12, 5), entry(13, 4, {{"Value", "1"}})});
    app.state->show(Screen::DeviceList);
    app.state->show(Screen::DeviceDetail);
    app.state->setSelectedDeviceId(4);
    app.state->rebuild();

    const SwitchListModel *rows = app.state->deviceDetail()->switches();
    QCOMPARE(rows->rowCount(), 2);
    const auto at = [&](int row, int role) { return rows->data(rows->index(row), role); };
    QCOMPARE(at(0, SwitchListModel::IdRole).toLongLong(), 11);
    QCOMPARE(at(0, SwitchListModel::KeyRole).toString(), QStringLiteral("k11"));
    QCOMPARE(at(0, SwitchListModel::DescriptionRole).toString(), QStringLiteral("کلید 11"));
    QCOMPARE(at(0, SwitchListModel::OnRole).toBool(), on);
    QCOMPARE(at(1, SwitchListModel::IdRole).toLongLong(), 13);
    QCOMPARE(app.state->deviceDetail()->selectedDeviceKey(), QStringLiteral("dev4"));
    QCOMPARE(app.state->appBarActions(), QStringList{QStringLiteral("back")});
}

void DeviceListTest::freshListKeepsRows()
{
    // Rows follow their board: a fresh list updates the rows of the boards it keeps where they are, so
    // the list keeps its delegates, focus and scroll position; a row never shows another board.
    TestApp app;
    app.state->show(Screen::DeviceList);
    app.setList({entry(1, 4, {{"Device.Name", "قدیم"}}), entry(2, 5), entry(3, 7)});
    app.state->rebuild();
    DeviceListModel *model = app.state->deviceList()->devices();
    const auto idAt = [&](int row) {
        return model->data(model->index(row), DeviceListModel::IdRole).toLongLong();
    };
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(model, &QAbstractItemModel::rowsMoved);

    // The same boards, one renamed: only that row changes.
    app.setList({entry(1, 4, {{"Device.Name", "جدید"}}), entry(2, 5), entry(3, 7)});
    app.state->rebuild();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(model->data(model->index(0), DeviceListModel::NameRole).toString(), QStringLiteral("جدید"));

    // The identical list again: nothing at all is touched.
    app.setList({entry(1, 4, {{"Device.Name", "جدید"}}), entry(2, 5), entry(3, 7)});
    app.state->rebuild();
    QCOMPARE(changes.count(), 1);

    // As many boards, but others and in another order: each kept board's row keeps its board, the
    // rows of boards that left go, and no row is reset.
    const QPersistentModelIndex board5 = model->index(1);
    const QPersistentModelIndex board4 = model->index(0);
    app.setList({entry(3, 7), entry(4, 8), entry(2, 5)});
    app.state->rebuild();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(QList<qint64>({idAt(0), idAt(1), idAt(2)}), QList<qint64>({7, 8, 5}));
    QVERIFY(board5.isValid());
    QCOMPARE(model->data(board5, DeviceListModel::IdRole).toLongLong(), 5);
    QVERIFY(!board4.isValid());
    QCOMPARE(resets.count(), 0);
    QVERIFY(layout.count() > 0);
}

void DeviceListTest::selectingAndAdding()
{
    TestApp app;
    app.state->show(Screen::DeviceList);
    // An earlier provisioning left at its last stage.
    app.state->deviceList()->addDevice();
    app.state->exchange()->setDeviceMac(QStringLiteral("old"));
    app.state->newDevice()->setNewWifiSent(true);
    app.state->goBack();
    app.state->deviceList()->openDevice(9);
    QCOMPARE(app.state->currentView(), Screen::DeviceDetail);
    QCOMPARE(app.state->selectedDeviceId(), 9);
    QCOMPARE(app.state->screen(), QStringLiteral("DeviceDetailPage"));

    app.state->deviceList()->addDevice();
    QCOMPARE(app.state->currentView(), Screen::NewDevice);
    QVERIFY(app.state->exchange()->deviceMac().isEmpty());
    QVERIFY(app.state->exchange()->deviceChip().isEmpty());
    QVERIFY(!app.state->newDevice()->newWifiSent());
}

void DeviceListTest::switchWhileChannelDown()
{
    TestApp app;
    ChannelProbe::setConnected(app.channel, false);
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    app.state->show(Screen::DeviceDetail);
    app.state->deviceDetail()->setRelay(12, QStringLiteral("k12"), true);
    QCOMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown[0].title, QStringLiteral("خطا"));
    QCOMPARE(app.dialogs.shown[0].message, QStringLiteral("اتصال اینترنت شما قطع شده است."));
}

void DeviceListTest::commandsOnALiveChannel()
{
    ScriptedWsServer server;
    QVERIFY(server.listen());
    Settings settings;
    settings.cloudHost = server.hostAndPort();
    settings.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
    TestApp app(settings);
    app.ctx.session.signIn({}, QStringLiteral("token"));
    app.setList({entry(12, 4, {{"Value", "0"}})});
    app.state->show(Screen::DeviceList);
    app.state->setDeviceConnected(true); // pongs ask for nothing
    auto connect = app.channel.connectToServer();
    QVERIFY(waitFor(connect));
    QTRY_VERIFY(server.isOpen());
    server.sendText(QStringLiteral("1"));
    QTRY_VERIFY(app.channel.socketConnected());
    // The open channel asked for the list first.
    QTRY_COMPARE(server.allTexts(), QStringList{QStringLiteral(R"({"command":"getswitches","data":""})")});

    // Selecting a device shows its detail first, then asks the service for fresh data.
    Screen viewWhenAsked = Screen::None;
    QObject::connect(&server, &ScriptedWsServer::textReceived, &server,
                     [&] { viewWhenAsked = app.state->currentView(); });
    app.state->deviceList()->openDevice(4);
    QTRY_COMPARE(server.allTexts().size(), 2);
    QCOMPARE(server.allTexts().constLast(),
             QStringLiteral(R"({"command":"readserverdeviceinfo","data":""})"));
    QCOMPARE(viewWhenAsked, Screen::DeviceDetail);

    // One flip sends exactly one command, with the entry's id and key; the row shows the state asked
    // for as pending until a list carries it.
    const SwitchListModel *rows = app.state->deviceDetail()->switches();
    const auto shown = [&] {
        return std::pair(rows->data(rows->index(0), SwitchListModel::OnRole).toBool(),
                         rows->data(rows->index(0), SwitchListModel::PendingRole).toBool());
    };
    app.state->deviceDetail()->setRelay(12, QStringLiteral("k\"12 کلید"), true);
    QTRY_COMPARE(server.allTexts().size(), 3);
    QCOMPARE(
        server.allTexts().constLast(),
        QStringLiteral(
            "{\"command\":\"updatevalue\",\"data\":{\"Id\":12,\"Key\":\"k\\\"12 کلید\",\"Value\":true}}"));
    QCOMPARE(shown(), std::pair(true, true));
    // A list that still has it off does not end the wait; one that has it on does.
    app.setList({entry(12, 4, {{"Value", "0"}}), entry(13, 5)});
    Q_EMIT app.channel.deviceListArrived();
    QCOMPARE(shown(), std::pair(true, true));
    app.setList({entry(12, 4, {{"Value", "1"}})});
    Q_EMIT app.channel.deviceListArrived();
    QCOMPARE(shown(), std::pair(true, false));

    // No list confirms the next flip: after the wait the row shows what the list says.
    app.state->deviceDetail()->setRelay(12, QStringLiteral("k12"), false);
    QTRY_COMPARE(server.allTexts().size(), 4);
    QCOMPARE(server.allTexts().constLast(),
             QStringLiteral(R"({"command":"updatevalue","data":{"Id":12,"Key":"k12","Value":false}})"));
    QCOMPARE(shown(), std::pair(false, true));
    QTRY_COMPARE(shown(), std::pair(true, false));
    QVERIFY(app.dialogs.shown.isEmpty());
    app.channel.closeChannel();
}

void DeviceListTest::displayBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("shown");
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    QTest::newRow("short stays") << QStringLiteral("چراغ") << 4 << QStringLiteral("چراغ");
    QTest::newRow("long is cut") << QStringLiteral("چراغ پذیرایی") << 4 << QStringLiteral("چراغ…");
    QTest::newRow("no half character")
        << (QStringLiteral("abc") + face + QStringLiteral("de")) << 4 << QStringLiteral("abc…");
    QTest::newRow("whole character kept") << (QStringLiteral("ab") + face + QStringLiteral("de")) << 4
                                          << (QStringLiteral("ab") + face + QChar(0x2026));
}

void DeviceListTest::displayBounds()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, shown);
    QCOMPARE(boundedForDisplay(text, max), shown);
}

void DeviceListTest::hugeTextsAreBounded()
{
    // A board named and described in megabytes: its row and its switch rows show a bounded text.
    const std::string huge(4 * 1024 * 1024, 'x');
    TestApp app;
    app.setList({entry(1, 4, {{"Device.Name", huge}, {"Device.Description", huge}, {"Description", huge}})});
    app.state->show(Screen::DeviceList);
    app.state->rebuild();
    const DeviceListModel *model = app.state->deviceList()->devices();
    for (int role : {int(DeviceListModel::NameRole), int(DeviceListModel::DescriptionRole)}) {
        const QString shown = model->data(model->index(0), role).toString();
        QVERIFY(shown.size() <= 501);
        QVERIFY(shown.startsWith(QStringLiteral("xxxx")));
    }
    app.state->deviceList()->openDevice(4);
    const SwitchListModel *rows = app.state->deviceDetail()->switches();
    QVERIFY(rows->data(rows->index(0), SwitchListModel::DescriptionRole).toString().size() <= 501);
}

QTEST_MAIN(DeviceListTest)
#include "tst_devicelist.moc"
