// lumivoke-sim seen from the wire: the cloud's HTTPS REST and WebSocket channel, and the board's HTTP.
// Every test runs against a fresh in-process SimServer seeded from tests/data/sim-seed.json.
#include "support/SimWire.h"

#include <QScopeGuard>
#include <QTemporaryFile>

using namespace simwire;

// Exercises the simulator through its sockets, as a client would, and checks the raw answers.
// Cloud tests log in for a token, open a channel with it and compare the texts that arrive; board
// tests do the same with the board's own login and its commands. Qt Test runs init() and cleanup()
// around every data row, so relay values, tokens and board bindings changed by one row do not
// reach the next. Where silence is expected, the list that fence() returns must be present and
// empty. Relay and board ids in the expectations come from the seed, so a change there has to be
// carried over here.
class TestSim : public SimWireTest
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one. Tests
    // count on the seed's state, for example relay 111 at 0 and the local board not yet bound.
    void init() { startSim(); }
    // Runs after a failed row as well, so a failure does not leave its sim behind for the next
    // one.
    void cleanup() { stopSim(); }

    // The rows are assembled from two fragments, a board and a local board with three relays
    // apiece, so that a row can spoil one part and keep the rest in the usual shape.
    void startRefusesABadSeed_data()
    {
        QTest::addColumn<QByteArray>("seed");
        const QByteArray board = R"({"id":1,"key":"k","chip":"c","mac":"m","name":"n","relays":[
            {"id":1,"key":"a"},{"id":2,"key":"b"},{"id":3,"key":"c"}]})";
        const QByteArray local = R"("localBoard":{"id":9,"key":"k","chip":"c","mac":"m","name":"n","relays":[
            {"id":91,"key":"a"},{"id":92,"key":"b"},{"id":93,"key":"c"}]})";
        QTest::newRow("not JSON") << QByteArray("{\"accounts\": [");
        QTest::newRow("no local board") << QByteArray(R"({"accounts":[]})");
        // The local board here is complete, so the account's board with its two relays is what has
        // to be refused.
        QTest::newRow("two relays") << (R"({"accounts":[{"username":"u","password":"p","boards":[
            {"id":1,"key":"k","chip":"c","mac":"m","name":"n","relays":[{"id":1,"key":"a"},{"id":2,"key":"b"}]}]}],)"
                                        + local + "}");
        // The replace hits both places where "id":1, stands: the second board gets id 5 and its
        // first relay id 5. The boards thus have different ids (1 and 5), while relays 2 and 3
        // appear under both accounts. Uniqueness has to hold across accounts, not just within one
        // board.
        QTest::newRow("relay id twice") << (R"({"accounts":[{"username":"u","password":"p","boards":[)" + board
                                            + R"(]},{"username":"v","password":"p","boards":[)"
                                            + QByteArray(board).replace("\"id\":1,", "\"id\":5,") + "]}]," + local
                                            + "}");
        // The search text includes the board's key "k", so only the board's id turns into text.
        // Relay 1 has the key "a" and keeps its numeric id.
        QTest::newRow("id as text") << (R"({"accounts":[{"username":"u","password":"p","boards":[)"
                                        + QByteArray(board).replace("\"id\":1,\"key\":\"k\"", "\"id\":\"1\",\"key\":\"k\"")
                                        + "]}]," + local + "}");
        QTest::newRow("empty password") << (R"({"accounts":[{"username":"u","password":"","boards":[]}],)" + local
                                            + "}");
    }

    void startRefusesABadSeed()
    {
        QFETCH(QByteArray, seed);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(seed);
        // The sim opens the seed by name, so the buffered bytes must be in the file before start()
        // reads it.
        file.flush();
        // A second server, apart from the one init() has already started. It takes the usual
        // options with just the seed file exchanged, so the refusal comes from the seed.
        SimServer sim;
        SimOptions options = seededSimOptions();
        options.seedFile = file.fileName();
        QString error;
        QVERIFY(!sim.start(options, &error));
        // A refused start must also say why; false with an empty error text fails the row.
        QVERIFY(!error.isEmpty());
    }

    // A row with an empty email expects a refusal; the other rows give the contact data that the
    // login must return.
    void cloudLoginAnswers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("email"); // empty: the login must fail
        QTest::addColumn<QString>("mobile");
        QTest::newRow("demo") << "demo" << kDemoPassword << "demo@test.example" << "09120000001";
        QTest::newRow("sara") << "sara" << kSaraPassword << "sara@test.example" << "09120000002";
        // The trailing space is deliberate: the password must match exactly, without trimming.
        QTest::newRow("wrong password") << "demo" << "demo-test-pw " << "" << "";
        // The password exists, but belongs to sara. A check that merely looked for a known
        // password would let this row through.
        QTest::newRow("another account's password") << "demo" << kSaraPassword << "" << "";
        QTest::newRow("unknown user") << "nobody" << kDemoPassword << "" << "";
        QTest::newRow("user name in other case") << "DEMO" << kDemoPassword << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }

    void cloudLoginAnswers()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, email);
        QFETCH(QString, mobile);
        const HttpResult r = cloudPost(QStringLiteral("/login"),
                                       json::object{{"Username", user.toStdString()}, {"Password", password.toStdString()}});
        // A refused login is still HTTP 200; the outcome is in the body's Success member. Status
        // 400 and 404 are for requests that are no proper login at all, see
        // cloudRefusesOtherRequests().
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType, QByteArray("application/json; charset=utf-8"));
        const json::object o = r.json();
        QVERIFY(flag(o, "Success").has_value());
        if (email.isEmpty()) {
            QCOMPARE(flag(o, "Success"), std::optional<bool>(false));
            // Unknown user, wrong password and empty input all get this same message, so the
            // answer does not tell which part was wrong.
            QCOMPARE(text(o, "Message"), kWrongLogin);
            QVERIFY(!o.contains("Token"));
            return;
        }
        QCOMPARE(flag(o, "Success"), std::optional<bool>(true));
        QCOMPARE(text(o, "Token").size(), 64);
        QCOMPARE(flag(o, "IsAdmin"), std::optional<bool>(false));
        QCOMPARE(text(o, "Email"), email);
        QCOMPARE(text(o, "Mobile"), mobile);
    }

    // A login must not end earlier sessions of the account: both tokens are tried after the second
    // one was issued, the older one first.
    void everyLoginIssuesANewTokenAndOlderOnesStayValid()
    {
        const QString first = cloudLogin(QStringLiteral("demo"), kDemoPassword);
        const QString second = cloudLogin(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        QVERIFY(first != second);
        for (const QString &token : {first, second}) {
            Channel channel(channelUrl(token));
            QVERIFY(channel.waitOpen());
            // Six relays are demo's two boards with three relays each, so the token is tied to the
            // account and not merely accepted.
            QCOMPARE(relaysOf(channel.request("getswitches")).size(), 6);
        }
    }

    void cloudRefusesOtherRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // null: a GET
        QTest::addColumn<int>("status");
        // Complete, correct credentials, so the 404 rows that send them fail because of the path
        // alone.
        const QByteArray login = R"({"Username":"demo","Password":"demo-test-pw"})";
        QTest::newRow("malformed JSON") << "/login" << QByteArray(R"({"Username":"demo",)") << 400;
        QTest::newRow("JSON that is no object") << "/login" << QByteArray(R"(["demo","demo-test-pw"])") << 400;
        // QByteArray("") is empty but not null, so this row is still a POST. QByteArray() in the
        // GET rows is null, and that is what the test function looks at.
        QTest::newRow("empty body") << "/adddevice" << QByteArray("") << 400;
        QTest::newRow("GET of login") << "/login" << QByteArray() << 404;
        QTest::newRow("unknown path") << "/nosuch" << login << 404;
        QTest::newRow("GET of register") << "/register" << QByteArray() << 404;
        // The path has to match as a whole; ending in /login is not enough.
        QTest::newRow("login below another path") << "/api/login" << login << 404;
    }

    void cloudRefusesOtherRequests()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult r = body.isNull() ? cloudGet(path) : cloudPost(path, body);
        QCOMPARE(r.status, status);
        // Errors keep the JSON content type and the Success/Message form, so a client can read any
        // of these answers the same way.
        QCOMPARE(r.contentType, QByteArray("application/json; charset=utf-8"));
        const json::object o = r.json();
        QCOMPARE(flag(o, "Success"), std::optional<bool>(false));
        QVERIFY(!text(o, "Message").isEmpty());
        QVERIFY(!o.contains("Token"));
    }

    void channelRefuses_data()
    {
        QTest::addColumn<QString>("token"); // "valid": a token of a fresh login
        QTest::addColumn<QString>("path");
        // QString() is null, while "" in the next row is empty but not null, which keeps the two
        // cases apart.
        QTest::newRow("no token") << QString() << "/ws";
        QTest::newRow("empty token") << "" << "/ws";
        // As long as an issued token (64 characters), so the refusal cannot come from a check of
        // the length alone.
        QTest::newRow("unknown token") << QString(64, QLatin1Char('a')) << "/ws";
        // "valid" and "valid+1" are markers. A _data function runs before init() has started the
        // row's sim, so a real token can be fetched only in the test function.
        QTest::newRow("a login's token with one digit changed") << "valid+1" << "/ws";
        QTest::newRow("valid token on another path") << "valid" << "/other";
    }

    void channelRefuses()
    {
        QFETCH(QString, token);
        QFETCH(QString, path);
        if (token.startsWith(QLatin1String("valid"))) {
            const QString fresh = cloudLogin(QStringLiteral("demo"), kDemoPassword);
            QVERIFY(!fresh.isEmpty());
            // Swaps the last character for one that surely differs: a token ending in 0 gets 1,
            // any other ending gets 0. The length stays 64 and the first 63 characters still
            // match, so a comparison by prefix would be caught.
            if (token.endsWith(QLatin1String("+1")))
                token = fresh.left(63) + (fresh.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0'));
            else
                token = fresh;
        }
        Channel channel(channelUrl(token, path));
        QVERIFY(channel.waitClosed());
        // The client learns of the refusal through the WebSocket close code 1008 (policy
        // violation), and no text may come before it.
        QCOMPARE(channel.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QVERIFY(channel.texts.isEmpty());
    }

    void channelAnswersKeepAlive()
    {
        auto channel = openChannel(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(channel);
        // Two rounds show that the channel goes on answering after the first. The "0" and "1" are
        // bare texts, not JSON commands.
        for (int i = 0; i < 2; ++i) {
            channel->socket().sendTextMessage(QStringLiteral("0"));
            QCOMPARE(channel->next(), QStringLiteral("1"));
        }
        // One answer per keep-alive: anything extra would still be waiting here.
        QVERIFY(channel->texts.isEmpty());
    }

    // Both commands must give the very same list message, so they run through one test function.
    void listMessage_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("getswitches") << QByteArray("getswitches");
        QTest::newRow("readserverdeviceinfo") << QByteArray("readserverdeviceinfo");
    }

    void listMessage()
    {
        QFETCH(QByteArray, command);
        auto channel = openChannel(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(channel);
        channel->socket().sendTextMessage(QString::fromLatin1(R"({"command":")" + command + R"(","data":""})"));
        const QString raw = channel->next();
        const QByteArray utf8 = raw.toUtf8();
        const json::object list = parseObject(utf8);
        QCOMPARE(text(list, "command"), QStringLiteral("ongetswitches"));
        QVERIFY(list.contains("data") && list.at("data").is_array() && !list.at("data").get_array().empty());

        // Compact, members in the order written, non-ASCII as itself.
        QCOMPARE(QByteArray::fromStdString(json::serialize(list)), utf8);
        // The comparison above would hold for any order of members, since parsing and serializing
        // keep the order found. This line pins the order of the outer two, "command" before
        // "data".
        QVERIFY(utf8.startsWith(R"({"command":"ongetswitches","data":[)"));
        QVERIFY(!utf8.contains("\\u"));

        // Only this account's boards, in board id order, relays in order.
        const QList<qint64> expectedIds = {111, 112, 113, 121, 122, 123};
        QList<qint64> ids;
        for (const auto &[id, value] : relaysOf(list))
            ids << id;
        QCOMPARE(ids, expectedIds);

        // Names in the order they must appear on the wire. isNumber below runs parallel to this
        // list, so a member added here needs its entry there at the same position.
        const std::vector<std::string_view> keys = {
            "Id", "Key", "Name", "Description", "Value", "DeviceId", "Device.Id", "Device.Key", "Device.Name",
            "Device.Description", "Device.Connected", "Device.Chip", "Device.Mac", "Device.DisconnectionTimeOut",
            "Device.TimeZone", "Device.WifiUsername"};
        // Value is text ("0" or "1") although it looks like a number, while Device.Connected is a
        // number. A client reading the list depends on this difference.
        const std::vector<bool> isNumber = {true,  false, false, false, false, true,  true, false,
                                            false, false, true,  false, false, true,  true, false};
        for (const json::value &e : list.at("data").get_array()) {
            QVERIFY(e.is_object());
            const json::object &entry = e.get_object();
            // Must come before the loop: QCOMPARE returns on a mismatch, so keys[i] and
            // isNumber[i] stay within their 16 entries.
            QCOMPARE(entry.size(), keys.size());
            size_t i = 0;
            for (const auto &member : entry) {
                QCOMPARE(QByteArray(member.key().data(), qsizetype(member.key().size())),
                         QByteArray(keys[i].data(), qsizetype(keys[i].size())));
                // is_int64() also turns down a number written with a fraction or exponent, such as
                // 5.0.
                QVERIFY2(isNumber[i] ? member.value().is_int64() : member.value().is_string(), keys[i].data());
                ++i;
            }
        }

        // One entry in full, of an online board, and what differs for an offline board's third relay.
        const QByteArray first = QByteArray::fromStdString(json::serialize(list.at("data").get_array().at(0)));
        // Compared as one string, so member order, values and the Persian texts are all fixed.
        // Compared as QString, a mismatch is printed readably.
        QCOMPARE(QString::fromUtf8(first),
                 QStringLiteral(R"({"Id":111,"Key":"relay-key-111","Name":"Relay1","Description":"لوستر","Value":"0",)"
                                R"("DeviceId":11,"Device.Id":11,"Device.Key":"board-key-11","Device.Name":"چراغ پذیرایی",)"
                                R"("Device.Description":"سالن","Device.Connected":1,"Device.Chip":"1100011",)"
                                R"("Device.Mac":"AA:00:00:00:00:11","Device.DisconnectionTimeOut":5,)"
                                R"("Device.TimeZone":16200,"Device.WifiUsername":"Home-Net"})"));
        const json::object *offline = entryFor(list, 123);
        // entryFor() gives a pointer that may be null, so it is checked before it is used; the
        // same goes for relay 122 below.
        QVERIFY(offline);
        QCOMPARE(text(*offline, "Name"), QStringLiteral("Relay3"));
        QCOMPARE(text(*offline, "Value"), QStringLiteral("0"));
        QCOMPARE(number(*offline, "Device.Connected"), qint64(0));
        QCOMPARE(number(*offline, "DeviceId"), qint64(12));
        QCOMPARE(number(*offline, "Device.DisconnectionTimeOut"), qint64(10));
        QVERIFY(entryFor(list, 122));
        // An offline board keeps and reports its relay values: 122 is on although board 12 is not
        // connected.
        QCOMPARE(text(*entryFor(list, 122), "Value"), QStringLiteral("1"));
    }

    // Two channels of demo and one of sara show who gets the push after a switch: the sender
    // itself, the account's other channel, and no one else.
    void updateValueSwitchesAndPushesToEveryChannelOfTheAccount()
    {
        auto first = openChannel(QStringLiteral("demo"), kDemoPassword);
        auto second = openChannel(QStringLiteral("demo"), kDemoPassword);
        auto other = openChannel(QStringLiteral("sara"), kSaraPassword);
        QVERIFY(first && second && other);

        // Relay 111 starts at 0, so both rounds are real changes. Switching on first and then off
        // also brings the value back to that of the seed.
        for (const bool on : {true, false}) {
            first->socket().sendTextMessage(updateValue(111, "relay-key-111", on));
            for (Channel *c : {first.get(), second.get()}) {
                const json::object list = parseObject(c->next().toUtf8());
                QCOMPARE(text(list, "command"), QStringLiteral("ongetswitches"));
                // The push carries the account's whole list, not just the switched relay. 112 and
                // 122 are on in the seed and must stay so.
                const QList<std::pair<qint64, QString>> expected = {
                    {111, on ? "1" : "0"}, {112, "1"}, {113, "0"}, {121, "0"}, {122, "1"}, {123, "0"}};
                QCOMPARE(relaysOf(list), expected);
            }
            QCOMPARE(m_sim->relayValue(111), std::optional<int>(on ? 1 : 0));
            // Checked after both demo channels have their push, so a list wrongly sent to sara has
            // had its cause by now.
            const auto seenByOther = other->fence();
            QVERIFY(seenByOther);
            QCOMPARE(*seenByOther, QStringList());
        }
        QCOMPARE(m_sim->relayValue(211), std::optional<int>(0));
    }

    // Each message must be dropped without an answer, a push, a changed relay or a closed channel.
    void channelIgnoresMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << "hello {";
        QTest::newRow("JSON list") << R"(["getswitches"])";
        QTest::newRow("unknown command") << R"({"command":"deleteall","data":""})";
        QTest::newRow("command not text") << R"({"command":7,"data":""})";
        // Id and key belong together here; what stops the switch is that board 12 is offline.
        // boardComingOnlineCanBeSwitched() sends the same message with the board online, and there
        // it works.
        QTest::newRow("relay of an offline board") << updateValue(121, "relay-key-121", true);
        // The key is a real one, but that of the neighbouring relay 112; it has to fit the id.
        QTest::newRow("wrong relay key") << updateValue(111, "relay-key-112", true);
        QTest::newRow("another account's relay") << updateValue(211, "relay-key-211", true);
        QTest::newRow("unknown relay") << updateValue(999, "relay-key-111", true);
        // updatevalue takes a JSON boolean, although lists report the value as the text "1".
        QTest::newRow("value as text") << R"({"command":"updatevalue","data":{"Id":111,"Key":"relay-key-111","Value":"1"}})";
        QTest::newRow("id as text") << R"({"command":"updatevalue","data":{"Id":"111","Key":"relay-key-111","Value":true}})";
        QTest::newRow("no data") << R"({"command":"updatevalue"})";
    }

    void channelIgnoresMessages()
    {
        QFETCH(QString, message);
        auto channel = openChannel(QStringLiteral("demo"), kDemoPassword);
        auto other = openChannel(QStringLiteral("sara"), kSaraPassword);
        QVERIFY(channel && other);
        // Taken before sending and compared at the end, so a switch of the wrong relay is noticed
        // too.
        const QList<std::optional<int>> before = relayValues();

        channel->socket().sendTextMessage(message);
        const auto answered = channel->fence();
        QVERIFY(answered);
        QCOMPARE(*answered, QStringList());
        // A bad message does not cost the connection, unlike a bad token in channelRefuses().
        QVERIFY(channel->isOpen());
        const auto pushedToOther = other->fence();
        QVERIFY(pushedToOther);
        QCOMPARE(*pushedToOther, QStringList());
        QCOMPARE(relayValues(), before);
    }

    void boardComingOnlineCanBeSwitched()
    {
        auto channel = openChannel(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(channel);
        // No command is sent at this point: the change of state alone must make the sim push a new
        // list, which next() then reads.
        QVERIFY(m_sim->setDeviceOnline(12, true));
        const json::object online = parseObject(channel->next().toUtf8());
        QVERIFY(entryFor(online, 121));
        QCOMPARE(number(*entryFor(online, 121), "Device.Connected"), qint64(1));
        // Coming online does not touch the relays: 121 is still off, so the 1 after the switch
        // below is due to updatevalue.
        QCOMPARE(text(*entryFor(online, 121), "Value"), QStringLiteral("0"));
        channel->socket().sendTextMessage(updateValue(121, "relay-key-121", true));
        const json::object switched = parseObject(channel->next().toUtf8());
        QVERIFY(entryFor(switched, 121));
        QCOMPARE(text(*entryFor(switched, 121), "Value"), QStringLiteral("1"));
        QCOMPARE(m_sim->relayValue(121), std::optional<int>(1));
    }

    void deviceLoginAnswers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("success");
        QTest::newRow("admin") << "admin" << kAdminPassword << true;
        QTest::newRow("wrong password") << "admin" << "QqRr2736" << false;
        QTest::newRow("other user") << "root" << kAdminPassword << false;
        QTest::newRow("no password") << "admin" << "" << false;
    }

    void deviceLoginAnswers()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, success);
        const HttpResult r = deviceGet(QStringLiteral("/login"),
                                       {{QStringLiteral("username"), user}, {QStringLiteral("password"), password}});
        QCOMPARE(r.status, 200);
        QVERIFY(r.contentType.startsWith("application/json"));
        const json::object o = r.json();
        // The board writes "success" in lower case, the cloud "Success". JSON names are
        // case-sensitive, so the two are not interchangeable.
        QCOMPARE(flag(o, "success"), std::optional<bool>(success));
        if (!success) {
            // A refusal holds nothing but the flag: no token, chip or mac may be given out with
            // it.
            QCOMPARE(o.size(), size_t(1));
            return;
        }
        QCOMPARE(text(o, "token").size(), 64);
        QCOMPARE(text(o, "ma"), kLocalMac);
        QCOMPARE(text(o, "ch"), kLocalChip);
    }

    void deviceTokenServesOneCommandOfTheLastLogin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("changewifi") << "/changewifi";
        QTest::newRow("restart") << "/restart";
        QTest::newRow("restfactory") << "/restfactory";
    }

    void deviceTokenServesOneCommandOfTheLastLogin()
    {
        QFETCH(QString, path);
        // All three paths get the same items, so the token is the one thing that varies between
        // calls; the network name and password matter to changewifi.
        auto command = [&](const QString &token) {
            return deviceCommand(path, {{QStringLiteral("username"), QStringLiteral("Home-Net")},
                                        {QStringLiteral("password"), QStringLiteral("wifi-pw")},
                                        {QStringLiteral("token"), token}});
        };
        // With no login yet there is no token to match, and an empty one must not pass as equal to
        // "none issued".
        QCOMPARE(command(QString()), std::optional<bool>(false)); // before any login

        const QString token = deviceLogin();
        QVERIFY(!token.isEmpty());
        // A wrong guess must not use up the token: the next line still succeeds with the real one.
        // The call after that fails, because the successful command spent it.
        QCOMPARE(command(QString(64, QLatin1Char('f'))), std::optional<bool>(false));
        QCOMPARE(command(token), std::optional<bool>(true));
        QCOMPARE(command(token), std::optional<bool>(false));

        // Two logins in a row: the second makes the first one's token worthless. Trying the
        // replaced token first also shows that its refusal leaves the latest one usable.
        const QString replaced = deviceLogin();
        const QString latest = deviceLogin();
        QVERIFY(!replaced.isEmpty() && replaced != latest);
        QCOMPARE(command(replaced), std::optional<bool>(false));
        QCOMPARE(command(latest), std::optional<bool>(true));
    }

    void changeWifiNeedsANetworkName()
    {
        // A fresh token rules out the token as the cause; the empty "username", which carries the
        // network's name here, must be what is refused.
        const QString token = deviceLogin();
        QVERIFY(!token.isEmpty());
        QCOMPARE(deviceCommand(QStringLiteral("/changewifi"), {{QStringLiteral("username"), QString()},
                                                               {QStringLiteral("password"), QStringLiteral("x")},
                                                               {QStringLiteral("token"), token}}),
                 std::optional<bool>(false));
    }

    void deviceOtherRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("status"); // query item "status"; null: none
        QTest::addColumn<int>("code");
        QTest::newRow("firmware page") << "/preupdate" << "1" << 200;
        QTest::newRow("firmware page, other status") << "/preupdate" << "0" << 404;
        // adddevice belongs to the cloud; the board does not know it.
        QTest::newRow("unknown path") << "/adddevice" << QString() << 404;
        QTest::newRow("root") << "/" << QString() << 404;
    }

    void deviceOtherRequests()
    {
        QFETCH(QString, path);
        QFETCH(QString, status);
        QFETCH(int, code);
        QList<std::pair<QString, QString>> items;
        // Null leaves the item out of the query altogether, which is how the rows for unknown
        // paths are sent.
        if (!status.isNull())
            items.append({QStringLiteral("status"), status});
        const HttpResult r = deviceGet(path, items);
        QCOMPARE(r.status, code);
        if (code == 200) {
            QVERIFY(r.contentType.startsWith("text/html"));
            QVERIFY(QString::fromUtf8(r.body).contains(QStringLiteral("میان‌افزار")));
        }
    }

    void addDeviceBindsTheLocalBoard_data()
    {
        QTest::addColumn<QString>("network"); // set with changewifi; empty: none
        QTest::addColumn<bool>("factoryReset");
        QTest::addColumn<QString>("mac");     // as sent to adddevice
        QTest::addColumn<QString>("shownNetwork");
        QTest::newRow("after changewifi") << "Test-Net" << false << kLocalMac << "Test-Net";
        QTest::newRow("without a network") << "" << false << kLocalMac << "";
        // The reset runs after changewifi, so a network was really set before it is forgotten, and
        // the list must show an empty name.
        QTest::newRow("factory reset forgets the network") << "Test-Net" << true << kLocalMac << "";
        // The mac is matched regardless of case, yet the list further down must show it as
        // kLocalMac and not as it was sent.
        QTest::newRow("mac in lower case") << "Test-Net" << false << kLocalMac.toLower() << "Test-Net";
    }

    void addDeviceBindsTheLocalBoard()
    {
        QFETCH(QString, network);
        QFETCH(bool, factoryReset);
        QFETCH(QString, mac);
        QFETCH(QString, shownNetwork);
        if (!network.isEmpty())
            QCOMPARE(deviceCommand(QStringLiteral("/changewifi"), {{QStringLiteral("username"), network},
                                                                   {QStringLiteral("password"), QStringLiteral("pw")},
                                                                   {QStringLiteral("token"), deviceLogin()}}),
                     std::optional<bool>(true));
        // Needs a login of its own, because changewifi has used up the token of the first one.
        if (factoryReset)
            QCOMPARE(deviceCommand(QStringLiteral("/restfactory"), {{QStringLiteral("token"), deviceLogin()}}),
                     std::optional<bool>(true));

        // Opened before adddevice, so that the push it causes is the first text waiting on demo's
        // channel.
        auto channel = openChannel(QStringLiteral("demo"), kDemoPassword);
        auto other = openChannel(QStringLiteral("sara"), kSaraPassword);
        QVERIFY(channel && other);
        // A token issued after the channel was opened, so not the channel's own. The push must
        // follow the account, not the login that made the request.
        const QString token = cloudLogin(QStringLiteral("demo"), kDemoPassword);
        const json::object add{{"chip", kLocalChip.toStdString()}, {"mac", mac.toStdString()}, {"Token", token.toStdString()}};
        const HttpResult r = cloudPost(QStringLiteral("/adddevice"), add);
        QCOMPARE(r.status, 200);
        QCOMPARE(flag(r.json(), "Success"), std::optional<bool>(true));

        // Pushed to the account's channel: the new board's relays come last (highest board id).
        const json::object pushed = parseObject(channel->next().toUtf8());
        QList<qint64> ids;
        for (const auto &[id, value] : relaysOf(pushed))
            ids << id;
        // Demo's six relays plus the three of board 31.
        QCOMPARE(ids, (QList<qint64>{111, 112, 113, 121, 122, 123, 311, 312, 313}));
        const json::object *added = entryFor(pushed, 312);
        QVERIFY(added);
        QCOMPARE(text(*added, "Name"), QStringLiteral("Relay2"));
        QCOMPARE(text(*added, "Description"), QStringLiteral("پریز ۲"));
        QCOMPARE(number(*added, "DeviceId"), qint64(31));
        QCOMPARE(text(*added, "Device.Key"), QStringLiteral("board-key-31"));
        QCOMPARE(text(*added, "Device.Name"), QStringLiteral("برد جدید"));
        QCOMPARE(text(*added, "Device.Chip"), kLocalChip);
        QCOMPARE(text(*added, "Device.Mac"), kLocalMac);
        QCOMPARE(number(*added, "Device.DisconnectionTimeOut"), qint64(7));
        // The network name set on the board itself through changewifi comes out in the cloud's
        // list, so both sides of the sim share this state.
        QCOMPARE(text(*added, "Device.WifiUsername"), shownNetwork);

        // The next list has it too; the other account sees nothing of it.
        QCOMPARE(relaysOf(channel->request("getswitches")).size(), 9);
        const auto seenByOther = other->fence();
        QVERIFY(seenByOther);
        QCOMPARE(*seenByOther, QStringList());
        QCOMPARE(relaysOf(other->request("getswitches")).size(), 3);

        // A bound board cannot be added again, to either account.
        const QString saraToken = cloudLogin(QStringLiteral("sara"), kSaraPassword);
        // Tries the owner and then another account, each with a valid token and the right chip and
        // mac; that the board is bound is the only reason left to refuse.
        for (const QString &t : {token, saraToken}) {
            const json::object again{{"chip", kLocalChip.toStdString()}, {"mac", kLocalMac.toStdString()}, {"Token", t.toStdString()}};
            QCOMPARE(flag(cloudPost(QStringLiteral("/adddevice"), again).json(), "Success"), std::optional<bool>(false));
        }
    }

    void addDeviceRefuses_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("validToken");
        QTest::newRow("unknown token") << kLocalChip << kLocalMac << false;
        QTest::newRow("wrong chip") << "3100032" << kLocalMac << true;
        QTest::newRow("wrong mac") << kLocalChip << "AA:00:00:00:00:32" << true;
        // A matching pair, but that of board 11, which demo already owns. Chip and mac alone must
        // not let a bound board be added.
        QTest::newRow("a bound board's chip and mac") << "1100011" << "AA:00:00:00:00:11" << true;
        QTest::newRow("no chip or mac") << "" << "" << true;
    }

    void addDeviceRefuses()
    {
        QFETCH(QString, chip);
        QFETCH(QString, mac);
        QFETCH(bool, validToken);
        auto channel = openChannel(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(channel);
        // The made-up token has the length of a real one, and the row sends the right chip and mac
        // with it.
        const QString token = validToken ? cloudLogin(QStringLiteral("demo"), kDemoPassword) : QString(64, QLatin1Char('b'));
        QVERIFY(!token.isEmpty());
        const HttpResult r = cloudPost(QStringLiteral("/adddevice"), json::object{{"chip", chip.toStdString()},
                                                                                   {"mac", mac.toStdString()},
                                                                                   {"Token", token.toStdString()}});
        // Even an unknown token gets HTTP 200 here; the refusal is in Success, as with a failed
        // login.
        QCOMPARE(r.status, 200);
        const json::object o = r.json();
        QCOMPARE(flag(o, "Success"), std::optional<bool>(false));
        QVERIFY(!text(o, "Message").isEmpty());
        // A refused request must leave no trace: no push to the open channel, and still six relays
        // in the next list.
        const auto pushed = channel->fence();
        QVERIFY(pushed);
        QCOMPARE(*pushed, QStringList());
        QCOMPARE(relaysOf(channel->request("getswitches")).size(), 6);
    }

    void logsCarryNoSecrets()
    {
        QStringList log;
        // A Qt message handler is a plain function and cannot carry a pointer to the list, hence
        // the global. It is set before the handler is installed, so no message finds it null.
        g_log = &log;
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        // A failing QCOMPARE or QVERIFY returns from the middle of the test. Without the guard,
        // g_log would then point to a list that no longer exists. The old handler goes back in
        // first and the pointer is cleared after it; log is declared earlier, so it outlives the
        // guard.
        auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            g_log = nullptr;
        });

        // The failed login is part of the scenario: the mistyped password must stay out of the log
        // as well.
        QCOMPARE(cloudLogin(QStringLiteral("demo"), QStringLiteral("not-the-pw")), QString());
        const QString token = cloudLogin(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(!token.isEmpty());
        Channel channel(channelUrl(token));
        QVERIFY(channel.waitOpen());
        QCOMPARE(relaysOf(channel.request("getswitches")).size(), 6);
        // A token that is turned down counts as a secret too, so the refused connection has to be
        // logged without it.
        Channel refused(channelUrl(QString(64, QLatin1Char('c'))));
        QVERIFY(refused.waitClosed());
        const QString deviceToken = deviceLogin();
        QVERIFY(!deviceToken.isEmpty());
        QCOMPARE(deviceCommand(QStringLiteral("/changewifi"), {{QStringLiteral("username"), QStringLiteral("Net")},
                                                               {QStringLiteral("password"), QStringLiteral("wifi-secret")},
                                                               {QStringLiteral("token"), deviceToken}}),
                 std::optional<bool>(true));

        // Failure messages name which secret leaked, never the log itself (it would show the secret).
        const QString all = log.join(QLatin1Char('\n'));
        // These four show that the requests were really logged. Without them, an empty capture
        // would pass all the checks for absence below.
        QVERIFY(all.contains(QLatin1String("/login")));
        QVERIFY(all.contains(QLatin1String("/changewifi")));
        QVERIFY(all.contains(QLatin1String("/ws")));
        QVERIFY(all.contains(QLatin1String("getswitches")));
        // The first part is the harmless name printed on failure, the second the text searched
        // for. A new secret used in the steps above needs an entry here.
        const QList<std::pair<const char *, QString>> secrets = {
            {"cloud token", token},
            {"device token", deviceToken},
            {"password", kDemoPassword},
            {"wrong password", QStringLiteral("not-the-pw")},
            {"admin password", kAdminPassword},
            {"network password", QStringLiteral("wifi-secret")},
            {"refused token", QString(64, QLatin1Char('c'))}};
        for (const auto &[what, secret] : secrets)
            QVERIFY2(!all.contains(secret), what);
        // Stricter than the search for values: no query item's name and no question mark may
        // appear, so requests must be logged by path alone. Any log line with the word "token" in
        // it, in whatever case, fails the test.
        QVERIFY2(!all.contains(QLatin1String("token"), Qt::CaseInsensitive), "a query item");
        QVERIFY2(!all.contains(QLatin1Char('?')), "a query string");
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
