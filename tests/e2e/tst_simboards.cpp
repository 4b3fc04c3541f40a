// lumivoke-sim's boards seen from the wire: the cloud's board settings and removal, and the board API
// acting on a bound board (Wi-Fi, restart, factory reset), with what the account's channel sees of it.
#include "support/SimWire.h"

using namespace simwire;

namespace {

const QString kDemo = QStringLiteral("demo");

// The board fields of the first list entry of a board; empty when the list does not hold it.
json::object boardEntry(const json::object &list, qint64 boardId)
{
    // An absent "data" member, or one that is not an array, gives the same empty object as a board
    // that is not listed. A check for empty() alone therefore does not prove that a real list
    // arrived.
    const json::value *data = list.if_contains("data");
    if (data && data->is_array())
        for (const json::value &e : data->get_array())
            if (e.is_object() && number(e.get_object(), "DeviceId") == boardId)
                return e.get_object();
    return {};
}

} // namespace

class TestSimBoards : public SimWireTest
{
    Q_OBJECT

    // Posts {"Token", "Key", field: value} as the app does.
    json::object postForBoard(const QString &path, const QString &token, const QString &key,
                              const char *field = nullptr, const QString &value = {})
    {
        // Token and Key are sent even when empty, so a row can post an empty key and have the
        // server judge it.
        json::object body{{"Token", token.toStdString()}, {"Key", key.toStdString()}};
        // Only a null field leaves the third member out. An empty value is still sent: the "empty
        // timeout" row posts "Timeout": "".
        if (field)
            body[field] = value.toStdString();
        const HttpResult r = cloudPost(path, body);
        // A status other than 200 gives an empty object, with neither Success nor Message for the
        // callers to check. A refusal therefore has to arrive as a 200 reply with a JSON body.
        return r.status == 200 ? r.json() : json::object{};
    }

    // Logs in to the nearby board anew for each command and adds the fresh token to the items. A
    // failed login gives nullopt, which equals neither true nor false, so it cannot pass for a
    // refused command.
    std::optional<bool> boardCommand(const QString &path, QList<std::pair<QString, QString>> items = {})
    {
        const QString token = deviceLogin();
        if (token.isEmpty())
            return std::nullopt;
        items.append({QStringLiteral("token"), token});
        return deviceCommand(path, items);
    }

private slots:
    // Qt Test runs this before each test function and each data row, so a board removed, reset or
    // renamed in one row starts afresh in the next.
    void init()
    {
        SimOptions options;
        // The restart test waits for the board to come back online, so the downtime adds directly
        // to its running time.
        options.restartDowntime = std::chrono::milliseconds(300);
        startSim(options);
    }
    // Qt Test also calls this after a failed check, which returns early from the test function.
    void cleanup() { stopSim(); }

    void settingsAreSavedAndPushed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("shown"); // as the list carries it (numbers as their text)
        // Text outside ASCII shows that the description survives the trip through UTF-8 JSON both
        // ways.
        QTest::newRow("description") << "/savedevicedescription" << "Description" << "چراغ راهرو"
                                     << "Device.Description" << "چراغ راهرو";
        QTest::newRow("timeout") << "/savedevicetimeout" << "Timeout" << "12" << "Device.DisconnectionTimeOut" << "12";
        QTest::newRow("timeout with a plus") << "/savedevicetimeout" << "Timeout" << "+5" << "Device.DisconnectionTimeOut" << "5";
        // Offsets are in seconds: -16200 / 3600 = -4.5, or -04:30.
        QTest::newRow("time zone") << "/savedevicetimezone" << "TimeZone" << "-16200" << "Device.TimeZone" << "-16200";
    }

    void settingsAreSavedAndPushed()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, listKey);
        QFETCH(QString, shown);
        // The channel is opened before the post, so that it is already listening when the change
        // is pushed.
        auto channel = openChannel(kDemo, kDemoPassword);
        QVERIFY(channel);
        const QString token = cloudLogin(kDemo, kDemoPassword);
        // constData() points into this array, so it has to outlive the call to postForBoard.
        const QByteArray fieldName = field.toUtf8();
        const json::object reply = postForBoard(path, token, QStringLiteral("board-key-11"), fieldName.constData(), value);
        QCOMPARE(flag(reply, "Success"), std::optional<bool>(true));

        // The push is read as a list of the same shape as the getswitches reply, so boardEntry
        // serves for both.
        const json::object entry = boardEntry(parseObject(channel->next().toUtf8()), 11);
        const json::value *v = entry.if_contains(listKey.toStdString());
        QVERIFY(v);
        // Descriptions arrive as strings and the other settings as numbers. Turning a number into
        // its decimal text, 12 into "12", lets one column hold both kinds.
        QCOMPARE(v->is_string() ? text(entry, listKey.toStdString()) : QString::number(number(entry, listKey.toStdString())),
                 shown);
        // The other board keeps its own.
        const json::object other = boardEntry(channel->request("getswitches"), 12);
        QCOMPARE(text(other, "Device.Description"), QStringLiteral("حیاط"));
    }

    void settingsRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("validToken");
        QTest::newRow("unknown token") << "/savedevicedescription" << "Description" << "x" << "board-key-11" << false;
        // The token is valid but the key belongs to a board of the other account, sara.
        QTest::newRow("another account's board") << "/savedevicedescription" << "Description" << "x" << "board-key-21" << true;
        // The null field, unlike an empty one, makes the test post only Token and an empty Key.
        QTest::newRow("no key") << "/removedevice" << QString() << QString() << "" << true;
        QTest::newRow("negative timeout") << "/savedevicetimeout" << "Timeout" << "-1" << "board-key-11" << true;
        QTest::newRow("timeout not a number") << "/savedevicetimeout" << "Timeout" << "5m" << "board-key-11" << true;
        QTest::newRow("empty timeout") << "/savedevicetimeout" << "Timeout" << "" << "board-key-11" << true;
        // 54000 / 3600 = 15 hours, past the limit of 14 hours, which is 50400 seconds.
        QTest::newRow("zone past +14:00") << "/savedevicetimezone" << "TimeZone" << "54000" << "board-key-11" << true;
        QTest::newRow("zone in hours") << "/savedevicetimezone" << "TimeZone" << "+04:30" << "board-key-11" << true;
    }

    void settingsRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(bool, validToken);
        auto channel = openChannel(kDemo, kDemoPassword);
        // The other account listens too, because a wrongly accepted change to board 21 would show
        // in its list.
        auto sara = openChannel(QStringLiteral("sara"), kSaraPassword);
        QVERIFY(channel && sara);
        const QString token = validToken ? cloudLogin(kDemo, kDemoPassword) : QString(64, QLatin1Char('d'));
        const QByteArray fieldName = field.toUtf8();
        // The null test has to be made on the QString: constData() of a null byte array still
        // points to an empty string, never to nullptr.
        const json::object reply =
            postForBoard(path, token, key, field.isNull() ? nullptr : fieldName.constData(), value);
        QCOMPARE(flag(reply, "Success"), std::optional<bool>(false));
        QVERIFY(!text(reply, "Message").isEmpty());
        for (Channel *c : {channel.get(), sara.get()}) {
            // The result needs a value before it is read; an empty list then means that the
            // refused request pushed nothing to this account.
            const auto pushed = c->fence();
            QVERIFY(pushed);
            QCOMPARE(*pushed, QStringList());
        }
        QCOMPARE(text(boardEntry(sara->request("getswitches"), 21), "Device.Description"), QString());
        // Timeout 5 and zone 16200 are what the board has in a fresh simulator, so equality here
        // means that no refused value was stored.
        const json::object mine = boardEntry(channel->request("getswitches"), 11);
        QCOMPARE(number(mine, "Device.DisconnectionTimeOut"), qint64(5));
        QCOMPARE(number(mine, "Device.TimeZone"), qint64(16200));
    }

    void removedBoardLeavesTheListAndCanBeAddedAgain()
    {
        auto channel = openChannel(kDemo, kDemoPassword);
        QVERIFY(channel);
        const QString token = cloudLogin(kDemo, kDemoPassword);
        QCOMPARE(flag(postForBoard(QStringLiteral("/removedevice"), token, QStringLiteral("board-key-12")), "Success"),
                 std::optional<bool>(true));
        const json::object pushed = parseObject(channel->next().toUtf8());
        QVERIFY(boardEntry(pushed, 12).empty());
        // The relays that remain show that the push carried a real list, which the empty entry
        // above could not show by itself.
        QCOMPARE(relaysOf(pushed).size(), 3);
        // Gone from this account: a second removal is refused.
        QCOMPARE(flag(postForBoard(QStringLiteral("/removedevice"), token, QStringLiteral("board-key-12")), "Success"),
                 std::optional<bool>(false));

        // Adding goes by chip and mac, not by the key that the removal used.
        const json::object add{{"chip", "1200012"}, {"mac", "AA:00:00:00:00:12"}, {"Token", token.toStdString()}};
        QCOMPARE(flag(cloudPost(QStringLiteral("/adddevice"), add).json(), "Success"), std::optional<bool>(true));
        const json::object back = boardEntry(parseObject(channel->next().toUtf8()), 12);
        // Removal through the cloud leaves the board's own Wi-Fi settings in place, unlike the
        // factory reset tested below.
        QCOMPARE(text(back, "Device.WifiUsername"), QStringLiteral("Garden-Net"));
        QCOMPARE(number(back, "Device.Connected"), qint64(1)); // it has a network to join
    }

    void commandsActOnTheNearbyBoard()
    {
        auto channel = openChannel(kDemo, kDemoPassword);
        QVERIFY(channel);
        // This decides which board answers the device calls that follow, so it comes before the
        // login.
        QVERIFY(m_sim->setNearbyBoard(11));
        // The mac in the login reply confirms that board 11 is the one about to take the commands.
        QCOMPARE(text(deviceGet(QStringLiteral("/login"), {{QStringLiteral("username"), QStringLiteral("admin")},
                                                           {QStringLiteral("password"), kAdminPassword}})
                          .json(),
                      "ma"),
                 QStringLiteral("AA:00:00:00:00:11"));

        // A new network shows in the next list.
        QCOMPARE(boardCommand(QStringLiteral("/changewifi"), {{QStringLiteral("username"), QStringLiteral("Office")},
                                                              {QStringLiteral("password"), QStringLiteral("pw")}}),
                 std::optional<bool>(true));
        QCOMPARE(text(boardEntry(parseObject(channel->next().toUtf8()), 11), "Device.WifiUsername"),
                 QStringLiteral("Office"));

        // A restart: offline at once, online again after the downtime.
        QCOMPARE(boardCommand(QStringLiteral("/restart")), std::optional<bool>(true));
        // Both pushes have to be read, in this order. One left unread would be taken for the push
        // of the factory reset.
        QCOMPARE(number(boardEntry(parseObject(channel->next().toUtf8()), 11), "Device.Connected"), qint64(0));
        QCOMPARE(number(boardEntry(parseObject(channel->next().toUtf8()), 11), "Device.Connected"), qint64(1));

        // A factory reset unbinds it and forgets its network: added again, it is offline.
        QCOMPARE(boardCommand(QStringLiteral("/restfactory")), std::optional<bool>(true));
        QVERIFY(boardEntry(parseObject(channel->next().toUtf8()), 11).empty());
        // The cloud token belongs to the account and is separate from the board token that
        // boardCommand fetches.
        const QString token = cloudLogin(kDemo, kDemoPassword);
        const json::object add{{"chip", "1100011"}, {"mac", "AA:00:00:00:00:11"}, {"Token", token.toStdString()}};
        QCOMPARE(flag(cloudPost(QStringLiteral("/adddevice"), add).json(), "Success"), std::optional<bool>(true));
        const json::object again = boardEntry(parseObject(channel->next().toUtf8()), 11);
        QCOMPARE(number(again, "Device.Connected"), qint64(0));
        QCOMPARE(text(again, "Device.WifiUsername"), QString());
    }

    void nearbyBoardControl()
    {
        // An unknown board number is answered with a plain false.
        QCOMPARE(deviceCommand(QStringLiteral("/sim/nearby"), {{QStringLiteral("board"), QStringLiteral("99")}}),
                 std::optional<bool>(false));
        // Taken before the switch, so this token comes from the board that was nearby until then.
        const QString token = deviceLogin();
        QCOMPARE(deviceCommand(QStringLiteral("/sim/nearby"), {{QStringLiteral("board"), QStringLiteral("21")}}),
                 std::optional<bool>(true));
        // Another board's access point: the token of the board before is worth nothing here.
        QCOMPARE(deviceCommand(QStringLiteral("/restart"), {{QStringLiteral("token"), token}}), std::optional<bool>(false));
        // The chip number confirms that the switch took effect and that board 21 is now the one
        // answering.
        QCOMPARE(text(deviceGet(QStringLiteral("/login"), {{QStringLiteral("username"), QStringLiteral("admin")},
                                                           {QStringLiteral("password"), kAdminPassword}})
                          .json(),
                      "ch"),
                 QStringLiteral("2100021"));
    }

    void unreachableBoard()
    {
        QVERIFY(m_sim->setBoardReachable(false));
        // Status 0 stands for no HTTP answer at all, so the missing credentials play no part here.
        QCOMPARE(deviceGet(QStringLiteral("/login")).status, 0);
        QVERIFY(m_sim->setBoardReachable(true));
        // A token proves that the same board answers again without restarting the simulator.
        QVERIFY(!deviceLogin().isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimBoards)
#include "tst_simboards.moc"
