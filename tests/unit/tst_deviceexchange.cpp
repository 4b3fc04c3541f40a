// Conversations with a board over its own access point: the reminder, the administrator login and one
// command, for provisioning (verify, hand over the home network, bind) and for the detail screen's
// Wi-Fi change, restart and factory reset. The board is a scripted plain-HTTP peer.
#include "support/ScriptedHttpServer.h"
#include "support/ScriptedWsServer.h"
#include "support/TestApp.h"

#include "core/AppDictionary.h"
#include "core/Json.h"
#include "devices/DeviceExchange.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// The space and the "&" are there to be escaped: kLoginTarget expects "adm%20in%26pw".
const QString kAdminPassword = QStringLiteral("adm in&pw");
const QString kApPassword = QStringLiteral("ap-pass-77");
// The token's "/" and "+" have to be escaped in the commands that carry it, as "t%2F1%2B"; `ma`
// and `ch` end up in the exchange's deviceMac() and deviceChip().
const QByteArray kLoginOk = R"({"success":true,"token":"t/1+","ma":"AA:BB","ch":"C9"})";
const QByteArray kYes = R"({"success":true})";
const QByteArray kNo = R"({"success":false})";

QString fa(const char *key)
{
    return AppDictionary::get(QString::fromLatin1(key), QStringLiteral("fa"));
}

// A client whose board is `board`; with `channel`, its realtime channel is up on that scripted peer.
struct Rig
{
    explicit Rig(ScriptedWsServer *channel = nullptr) : app(settings(channel))
    {
        app.ctx.session.signIn({}, QStringLiteral("app-token"));
        app.state->show(Screen::DeviceList);
        app.state->setDeviceConnected(true); // pongs ask for nothing
        if (!channel)
            return;
        // The order matters: the client connects, the peer sees the socket open, and only then can
        // it send the "1" after which the client is waited for as connected. A timeout is not
        // reported here, so handOverNetwork() checks socketConnected() itself.
        auto connect = app.channel.connectToServer();
        waitFor(connect);
        QTest::qWaitFor([&] { return channel->isOpen(); });
        channel->sendText(QStringLiteral("1"));
        QTest::qWaitFor([&] { return app.channel.socketConnected(); });
    }

    Settings settings(ScriptedWsServer *channel)
    {
        Settings s;
        s.deviceAddress = QStringLiteral("127.0.0.1:%1").arg(board.port());
        s.deviceAdminPassword = kAdminPassword;
        s.deviceWifiPassword = kApPassword;
        // Without a channel the cloud's address and certificates keep their defaults; only the
        // board is scripted then.
        if (channel) {
            s.cloudHost = channel->hostAndPort();
            s.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
        }
        return s;
    }

    // The request targets as the board received them, in order and still percent-encoded, so that
    // a test can check the escaping too.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const auto &r : board.requests())
            out << r.target;
        return out;
    }

    // The dialogs as "title / message", in order.
    QStringList dialogs() const
    {
        QStringList out;
        for (const ShownDialog &d : app.dialogs.shown)
            out << d.title + QStringLiteral(" / ") + d.message;
        return out;
    }

    // Without a Wi-Fi port the reminder says first that the board's access point is not joined automatically.
    QString reminder() const
    {
        // U+2068 and U+2069 isolate the password's direction, so that its Latin letters and "-"
        // keep their order inside the right-to-left Persian sentence. The expected text has to
        // include them.
        return fa("noteTitle") + QStringLiteral(" / ") +
               fa("boardWifiNotJoined").replace(QStringLiteral("{reason}"), fa("wifiNotAvailable")) +
               QStringLiteral("\n\n") +
               fa("connectToDeviceWifi")
                   .replace(QStringLiteral("{_DeviceWifiPass}"), QChar(0x2068) + kApPassword + QChar(0x2069));
    }

    // Declared before `app` because settings() asks for the board's port while `app` is
    // constructed; members are constructed in the order of their declaration.
    ScriptedHttpServer board{ScriptedHttpServer::Certificate::None};
    TestApp app;
};

const QByteArray kLoginTarget = "/login?username=admin&password=adm%20in%26pw";

// How often the channel's peer was asked for the board's information. The request goes out through the
// channel's network thread: waits for one when one is expected, or a moment when none is.
int boardInfoRequests(const ScriptedWsServer &channel, bool expected)
{
    // Returns the count, not just whether it came, so that a request sent twice fails the
    // comparison with 1. When none is expected, the short wait gives a wrong one time to arrive.
    const QString info = QStringLiteral(R"({"command":"readserverdeviceinfo","data":""})");
    if (expected)
        QTest::qWaitFor([&] { return channel.received(info) >= 1; }, 5000);
    else
        QTest::qWait(50);
    return channel.received(info);
}

} // namespace

class DeviceExchangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verify_data();
    void verify();
    void verifyUnreachableBoard();
    void handOverNetwork_data();
    void handOverNetwork();
    void addDevice_data();
    void addDevice();
    void addDeviceWaitsItsDelay();
    void startOverEmptiesEarlierProvisioning();
    void maintenance_data();
    void maintenance();
    void maintenanceCancelledSendsNothing();
    void detailWifiChange_data();
    void detailWifiChange();
};

void DeviceExchangeTest::verify_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("dialog");        // after the reminder; empty for none
    // An empty value in a failed row means that the message is not checked; in the verified row it
    // has to be empty.
    QTest::addColumn<QString>("verifyMessage");
    QTest::addColumn<bool>("secondStage");
    QTest::newRow("verified") << 200 << kLoginOk << "" << "" << true;
    QTest::newRow("login refused") << 200 << kNo << fa("errorTitle") + " / " + fa("loginFailed") << "" << false;
    // The body is a full login: the status alone has to make it fail.
    QTest::newRow("404") << 404 << kLoginOk << fa("errorTitle") + " / " + fa("deviceConnectionFailed") << "" << false;
    QTest::newRow("no MAC") << 200 << QByteArray(R"({"success":true,"token":"t","ch":"C9"})")
                            << fa("errorTitle") + " / " + fa("deviceConnectionFailedPrompt")
                            << fa("deviceReplyIncomplete") << false;
    // `ch` is the number 9 instead of a string; the reply counts as incomplete, just as one
    // without `ma`.
    QTest::newRow("chip not text") << 200 << QByteArray(R"({"success":true,"token":"t","ma":"m","ch":9})")
                                   << fa("errorTitle") + " / " + fa("deviceConnectionFailedPrompt")
                                   << fa("deviceReplyIncomplete") << false;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                              << fa("errorTitle") + " / " + fa("deviceConnectionFailedPrompt")
                              << "The device's answer is not a JSON object." << false;
}

void DeviceExchangeTest::verify()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, dialog);
    QFETCH(QString, verifyMessage);
    QFETCH(bool, secondStage);
    Rig rig;
    rig.board.respond("/login", status, answer);
    // The screen's state exists only while the screen is open, so this comes before newDevice() is
    // used.
    rig.app.state->deviceList()->addDevice();
    // A failure left from before: a verified board has to clear it.
    rig.app.state->exchange()->setVerifyMessage(QStringLiteral("an earlier failure"));
    // A board verified earlier: only what this login tells may be bound to the account afterwards.
    rig.app.state->exchange()->setDeviceMac(QStringLiteral("11:22"));
    rig.app.state->exchange()->setDeviceChip(QStringLiteral("OLD"));
    // Starts the action without waiting for its end, so that the test can look at the board while
    // the reminder is still open.
    ActionRun task(rig.app.state->newDevice(), &NewDeviceState::verifyNewDevice);

    // Nothing goes to the board before the reminder is closed.
    QTRY_COMPARE(rig.app.dialogs.shown.size(), 1);
    QCOMPARE(rig.dialogs().constFirst(), rig.reminder());
    // Gives a request sent too early time to arrive; without it the check below could pass too
    // soon.
    QTest::qWait(50);
    QVERIFY(rig.board.requests().isEmpty());
    // Queued before the reminder is answered, since the action goes on from that answer and may
    // show its outcome at once. A verified board shows no second dialog, and the answer stays
    // unused.
    rig.app.dialogs.queueAnswer(QStringLiteral("OK")); // for the outcome's dialog
    rig.app.dialogs.answer(QStringLiteral("OK"));
    QVERIFY(task.ended());

    QCOMPARE(rig.targets(), QList<QByteArray>{kLoginTarget});
    QCOMPARE(rig.dialogs().mid(1), dialog.isEmpty() ? QStringList() : QStringList{dialog});
    DeviceExchange *exchange = rig.app.state->exchange();
    // Either value left over counts as a second stage, so a failed login has to empty both "11:22"
    // and "OLD".
    QCOMPARE(!exchange->deviceMac().isEmpty() || !exchange->deviceChip().isEmpty(), secondStage);
    if (secondStage) {
        QCOMPARE(exchange->deviceToken(), QStringLiteral("t/1+"));
        // The board's token is the exchange's own: the screens (and QML) never see it.
        QCOMPARE(exchange->metaObject()->indexOfProperty("deviceToken"), -1);
        QCOMPARE(exchange->deviceMac(), QStringLiteral("AA:BB"));
        QCOMPARE(exchange->deviceChip(), QStringLiteral("C9"));
        QCOMPARE(exchange->verifyMessage(), QString());
    } else if (!verifyMessage.isEmpty()) {
        QCOMPARE(exchange->verifyMessage(), verifyMessage);
    }
    QVERIFY(!rig.app.ctx.loadingOverlay().isShown());
}

void DeviceExchangeTest::verifyUnreachableBoard()
{
    // Not on the board's access point: the failure's own words, never the password in the URL.
    Settings s;
    s.deviceAddress = QStringLiteral("127.0.0.1:%1").arg(ScriptedHttpServer::closedPort());
    s.deviceAdminPassword = kAdminPassword;
    TestApp app(s);
    // One answer for the reminder and one for the failure; both have to be there before the action
    // runs, as finishes() runs it to its end.
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    app.state->show(Screen::NewDevice);
    QVERIFY(finishes(app.state->newDevice(), &NewDeviceState::verifyNewDevice));
    QCOMPARE(app.dialogs.shown.size(), 2);
    // The dialog has only the general words; the failure's own text goes to verifyMessage(), which
    // is what the checks below search.
    QCOMPARE(app.dialogs.shown[1].message, fa("deviceConnectionFailedPrompt"));
    const QString shown = app.state->exchange()->verifyMessage();
    QVERIFY(!shown.isEmpty());
    // "adm" begins the password and the user name "admin", and "password" is the name of its query
    // parameter, so either would show that the request's URL had got into the message.
    QVERIFY2(!shown.contains(QLatin1String("adm")) && !shown.contains(QLatin1String("password")), qPrintable(shown));
    QVERIFY(app.state->exchange()->deviceMac().isEmpty());
}

void DeviceExchangeTest::handOverNetwork_data()
{
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<int>("status"); // of changewifi
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("commandSent");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("thirdStage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("askedForInfo"); // "readserverdeviceinfo" on the channel
    QTest::newRow("saved") << kLoginOk << 200 << kYes << true << "" << true
                           << fa("wifiSettingsSaved") + fa("disconnectAndReconnectPrompt") << true;
    // A "no" still leads to the third stage, but with another message and without asking the
    // channel for the board's information.
    QTest::newRow("board did not take it") << kLoginOk << 200 << kNo << true << "" << true
                                           << fa("wifiSettingsSavedPrompt") << false;
    // The body says success, so the status has to be looked at first.
    QTest::newRow("changewifi 500") << kLoginOk << 500 << kYes << true
                                    << fa("errorTitle") + " / " + fa("connectionNotOk") << false << "" << false;
    // changewifi would be answered with success here, but the refused login has to keep it from
    // being sent.
    QTest::newRow("login refused") << kNo << 200 << kYes << false
                                   << fa("errorTitle") + " / " + fa("connectionNotOk") << false << "" << false;
    QTest::newRow("changewifi not JSON") << kLoginOk << 200 << QByteArray("oops") << true
                                         << fa("errorTitle") + " / " + fa("wifiSettingsFailedPrompt") << false << ""
                                         << false;
}

void DeviceExchangeTest::handOverNetwork()
{
    QFETCH(QByteArray, login);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, commandSent);
    QFETCH(QString, dialog);
    QFETCH(bool, thirdStage);
    QFETCH(QString, message);
    QFETCH(bool, askedForInfo);
    ScriptedWsServer channel;
    QVERIFY(channel.listen());
    Rig rig(&channel);
    // Checked here because the request for the board's information goes over this channel; a rig
    // that failed to connect would otherwise show up only as a missing request.
    QVERIFY(rig.app.channel.socketConnected());
    rig.board.respond("/login", 200, login);
    rig.board.respond("/changewifi", status, answer);
    rig.app.state->deviceList()->addDevice();
    NewDeviceState *screen = rig.app.state->newDevice();
    // Characters that need escaping: the space becomes %20, "&" %26, "=" %3D, and "ü" its two
    // UTF-8 bytes, %C3%BC.
    screen->setNewWifiUsername(QStringLiteral("My Net"));
    screen->setNewWifiPassword(QStringLiteral("p&ss=ü"));
    // One for the reminder, one for a failure dialog; the rows without such a dialog leave the
    // second unused.
    rig.app.dialogs.queueAnswer(QStringLiteral("OK"));
    rig.app.dialogs.queueAnswer(QStringLiteral("OK"));
    QVERIFY(finishes(screen, &NewDeviceState::saveWifiNewDevice));

    // The login comes first in every row, as its token goes into the command; a refused login
    // leaves the list at this one entry.
    QList<QByteArray> expected{kLoginTarget};
    if (commandSent)
        expected << "/changewifi?username=My%20Net&password=p%26ss%3D%C3%BC&token=t%2F1%2B";
    QCOMPARE(rig.targets(), expected);
    QCOMPARE(rig.dialogs().mid(1), dialog.isEmpty() ? QStringList() : QStringList{dialog});
    QCOMPARE(screen->newWifiSent(), thirdStage);
    QCOMPARE(screen->newWifiMessage(), message);
    QCOMPARE(boardInfoRequests(channel, askedForInfo), askedForInfo ? 1 : 0);
}

void DeviceExchangeTest::addDevice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("message");
    QTest::newRow("bound") << 200 << QByteArray(R"({"Success":true})") << "DeviceList" << "";
    // The server's own message is shown as it came, while the rows for a 500 and for broken JSON
    // expect texts from the dictionary.
    QTest::newRow("refused") << 200 << QByteArray(R"({"Success":false,"Message":"مال کس دیگری است"})") << "NewDevice"
                             << "مال کس دیگری است";
    // Only the JSON value true binds the board; the string "true" is handled as a refusal, with
    // its message.
    QTest::newRow("\"true\" is not true") << 200 << QByteArray(R"({"Success":"true","Message":"نه"})") << "NewDevice"
                                          << "نه";
    QTest::newRow("500") << 500 << kYes << "NewDevice" << fa("addDeviceFailed");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "NewDevice" << fa("internetConnectionFailed");
}

void DeviceExchangeTest::addDevice()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, view);
    QFETCH(QString, message);
    ScriptedHttpServer cloud;
    cloud.respond("/adddevice", status, answer);
    Settings s;
    s.cloudHost = QStringLiteral("localhost:%1").arg(cloud.port());
    s.caCertificates = ScriptedHttpServer::caCertificatesFile();
    TestApp app(s);
    app.ctx.session.signIn({}, QStringLiteral("app-token"));
    app.state->show(Screen::DeviceList);
    app.state->deviceList()->addDevice();
    // Set by hand in place of a verification, since the request takes its chip and MAC from the
    // exchange.
    app.state->exchange()->setDeviceChip(QStringLiteral("C9"));
    app.state->exchange()->setDeviceMac(QStringLiteral("AA:BB"));
    NewDeviceState *screen = app.state->newDevice();
    // The screen stays while the board's binding is refused, and the message is under its button.
    QString shown;
    // The text is kept in a local variable because a successful binding ends the visit, and
    // `screen` must not be used after that.
    connect(screen, &NewDeviceState::addDeviceMessageChanged, this,
            [&] { shown = screen->addDeviceMessage(); });

    QVERIFY(finishes(screen, &NewDeviceState::addNewDevice));
    QCOMPARE(cloud.requests().size(), 1);
    // Compared byte for byte, so the order of the keys and the capital "T" of "Token" count too.
    QCOMPARE(cloud.requests()[0].body, QByteArray(R"({"chip":"C9","mac":"AA:BB","Token":"app-token"})"));
    QCOMPARE(cloud.requests()[0].header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    QCOMPARE(screenName(app.state->currentView()), view);
    QCOMPARE(shown, message);
    if (view == QLatin1String("NewDevice"))
        QCOMPARE(app.state->newDevice()->addDeviceMessage(), message);
    else
        QVERIFY(!app.state->newDevice()); // the visit has ended
    QVERIFY(app.dialogs.shown.isEmpty());
}

void DeviceExchangeTest::addDeviceWaitsItsDelay()
{
    ScriptedHttpServer cloud;
    cloud.respond("/adddevice", 200, R"({"Success":true})");
    Settings s;
    s.cloudHost = QStringLiteral("localhost:%1").arg(cloud.port());
    s.caCertificates = ScriptedHttpServer::caCertificatesFile();
    // The other times stay short; only the delay under test is made long enough to measure.
    Timing timing = shortTiming();
    timing.addDeviceDelay = std::chrono::milliseconds(400);
    TestApp app(s, timing);
    QElapsedTimer clock;
    // The clock starts before the action, so it can only read more than the delay and not less. A
    // request that never comes leaves -1 in `sentAt`, which fails the check.
    clock.start();
    qint64 sentAt = -1;
    QObject::connect(&cloud, &ScriptedHttpServer::requestReceived, &cloud, [&] { sentAt = clock.elapsed(); });
    app.state->show(Screen::NewDevice);
    QVERIFY(finishes(app.state->newDevice(), &NewDeviceState::addNewDevice));
    QVERIFY2(sentAt >= 400, qPrintable(QString::number(sentAt)));
}

void DeviceExchangeTest::startOverEmptiesEarlierProvisioning()
{
    TestApp app;
    app.state->setRestored(true);
    app.state->show(Screen::DeviceList);
    app.state->deviceList()->addDevice();
    // A guarded pointer: it becomes null when the state is deleted, which the QTRY_VERIFY below
    // waits for. The deletion may come only after goBack() has returned.
    QPointer<NewDeviceState> earlier = app.state->newDevice();
    NewDeviceState *screen = earlier;
    // The exchange outlives the visit: the same pointer is read again after the screen has been
    // opened anew. Its fields therefore have to be emptied, while the screen's go with its state.
    DeviceExchange *exchange = app.state->exchange();
    exchange->setDeviceMac(QStringLiteral("m"));
    exchange->setDeviceChip(QStringLiteral("c"));
    exchange->setVerifyMessage(QStringLiteral("old failure"));
    screen->setNewWifiUsername(QStringLiteral("Old Net"));
    screen->setNewWifiPassword(QStringLiteral("old secret"));
    screen->setNewWifiMessage(QStringLiteral("old message"));
    screen->setAddDeviceMessage(QStringLiteral("old add message"));
    screen->setNewWifiSent(true);
    app.state->goBack();
    QVERIFY(!app.state->newDevice());
    QTRY_VERIFY(!earlier); // the visit's state goes with it

    app.state->deviceList()->addDevice();
    screen = app.state->newDevice();
    QVERIFY(screen);
    QCOMPARE(app.state->screen(), QStringLiteral("NewDevicePage"));
    QCOMPARE(app.state->appBarActions(), QStringList{QStringLiteral("back")});
    // The seven values are joined in one list; QStringList(7) is a list of seven empty strings.
    QCOMPARE(QStringList({exchange->deviceMac(), exchange->deviceChip(), exchange->verifyMessage(),
                          screen->newWifiUsername(), screen->newWifiPassword(), screen->newWifiMessage(),
                          screen->addDeviceMessage()}),
             QStringList(7));
    QVERIFY(!screen->newWifiSent());
}

void DeviceExchangeTest::maintenance_data()
{
    QTest::addColumn<bool>("reset"); // restart otherwise
    QTest::addColumn<int>("loginStatus");
    QTest::addColumn<QByteArray>("login");
    // A null QByteArray, not just an empty one, means that the command is not sent; maintenance()
    // tells them apart by isNull().
    QTest::addColumn<QByteArray>("command"); // null: not sent
    QTest::addColumn<QString>("dialog");
    const QString failed = fa("errorTitle") + " / " + fa("communicationFailed");
    // The same rows run for both actions, which differ in the path, confirmation and success text.
    for (bool reset : {false, true}) {
        const QString name = reset ? QStringLiteral("reset: ") : QStringLiteral("restart: ");
        const QString done = fa("successTitle") + " / " + fa(reset ? "resetFactorySuccess" : "restartSuccess");
        QTest::newRow(qPrintable(name + "done")) << reset << 200 << kLoginOk << kYes << done;
        QTest::newRow(qPrintable(name + "command refused")) << reset << 200 << kLoginOk << kNo << failed;
        QTest::newRow(qPrintable(name + "login refused")) << reset << 200 << kNo << QByteArray() << failed;
        // Reported for the reset too, rather than leaving the user with no answer.
        QTest::newRow(qPrintable(name + "login 500")) << reset << 500 << kLoginOk << QByteArray() << failed;
        // The login succeeds, yet without a token no command can follow; the dialog names the
        // incomplete reply instead of the general failure.
        QTest::newRow(qPrintable(name + "login without token")) << reset << 200
                                                                << QByteArray(R"({"success":true,"ma":"m","ch":"c"})")
                                                                << QByteArray()
                                                                << fa("errorTitle") + " / " + fa("deviceReplyIncomplete");
    }
}

void DeviceExchangeTest::maintenance()
{
    QFETCH(bool, reset);
    QFETCH(int, loginStatus);
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, command);
    QFETCH(QString, dialog);
    Rig rig;
    const QByteArray path = reset ? "/restfactory" : "/restart";
    rig.board.respond("/login", loginStatus, login);
    // In rows where the command is null this answer has to stay unused; the comparison of targets
    // shows whether it did.
    rig.board.respond(path, 200, command);
    // Confirmation, reminder and outcome, in that order.
    for (int i = 0; i < 3; ++i)
        rig.app.dialogs.queueAnswer(QStringLiteral("OK"));
    rig.app.state->show(Screen::DeviceDetail);
    DeviceDetailState *detail = rig.app.state->deviceDetail();
    QVERIFY(
        finishes(detail, reset ? &DeviceDetailState::resetFactoryDevice : &DeviceDetailState::restartDevice));
    // The screen's run ends with the confirmed command's outcome.
    QCOMPARE(rig.app.dialogs.shown.size(), 3);

    const QString confirm = reset ? fa("resetFactoryTitle") + " / " + fa("resetFactoryConfirmation")
                                  : fa("restartTitle") + " / " + fa("restartConfirmation");
    QCOMPARE(rig.dialogs(), (QStringList{confirm, rig.reminder(), dialog}));
    QList<QByteArray> expected{kLoginTarget};
    if (!command.isNull())
        expected << path + "?token=t%2F1%2B";
    QCOMPARE(rig.targets(), expected);
}

void DeviceExchangeTest::maintenanceCancelledSendsNothing()
{
    Rig rig;
    // The login would succeed, so only the cancelled confirmation can keep the board from being
    // asked.
    rig.board.respond("/login", 200, kLoginOk);
    rig.app.state->show(Screen::DeviceDetail);
    for (bool reset : {false, true}) {
        rig.app.dialogs.queueAnswer(QStringLiteral("Cancel"));
        DeviceDetailState *detail = rig.app.state->deviceDetail();
        QVERIFY(finishes(detail,
                         reset ? &DeviceDetailState::resetFactoryDevice : &DeviceDetailState::restartDevice));
    }
    QCOMPARE(rig.app.dialogs.shown.size(), 2); // the two confirmations, no reminder
    QTest::qWait(50);
    QVERIFY(rig.board.requests().isEmpty());
}

void DeviceExchangeTest::detailWifiChange_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<int>("status"); // of changewifi
    QTest::addColumn<QByteArray>("answer");
    // 0 when a field is empty, 1 when the login was refused, 2 when changewifi was sent as well.
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("dialog"); // after the reminder; empty for none
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("askedForInfo");
    const QString empty = fa("wifiNotChangedOrEmpty");
    QTest::newRow("saved") << "Office" << "pw" << kLoginOk << 200 << kYes << 2
                           << fa("successTitle") + " / " + fa("wifiSettingsSaved") << "" << true;
    // A refusal is said as one: nothing was saved.
    QTest::newRow("board did not take it") << "Office" << "pw" << kLoginOk << 200 << kNo << 2
                                           << fa("errorTitle") + " / " + fa("wifiSettingsRefused") << "" << false;
    QTest::newRow("changewifi 404") << "Office" << "pw" << kLoginOk << 404 << kYes << 2
                                    << fa("errorTitle") + " / " + fa("wifiSettingsFailedNotAvailable") << "" << false;
    QTest::newRow("login refused") << "Office" << "pw" << kNo << 200 << kYes << 1
                                   << fa("errorTitle") + " / " + fa("connectionNotOk") << "" << false;
    // The reminder is shown in these two rows as well, but nothing goes to the board; the message
    // appears on the screen and not in a dialog.
    QTest::newRow("empty password") << "Office" << "" << kLoginOk << 200 << kYes << 0 << "" << empty << false;
    QTest::newRow("empty name") << "" << "pw" << kLoginOk << 200 << kYes << 0 << "" << empty << false;
}

void DeviceExchangeTest::detailWifiChange()
{
    QFETCH(QString, network);
    QFETCH(QString, password);
    QFETCH(QByteArray, login);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(int, requests);
    QFETCH(QString, dialog);
    QFETCH(QString, message);
    QFETCH(bool, askedForInfo);
    ScriptedWsServer channel;
    QVERIFY(channel.listen());
    Rig rig(&channel);
    rig.board.respond("/login", 200, login);
    rig.board.respond("/changewifi", status, answer);
    rig.app.state->show(Screen::DeviceDetail);
    DeviceDetailState *detail = rig.app.state->deviceDetail();
    detail->setDetailWifiUsername(network);
    detail->setDetailWifiPassword(password);
    rig.app.dialogs.queueAnswer(QStringLiteral("OK"));
    rig.app.dialogs.queueAnswer(QStringLiteral("OK"));
    QVERIFY(finishes(detail, &DeviceDetailState::saveWifiDeviceDetail));

    QCOMPARE(rig.dialogs().constFirst(), rig.reminder());
    QCOMPARE(rig.dialogs().mid(1), dialog.isEmpty() ? QStringList() : QStringList{dialog});
    QCOMPARE(rig.board.requests().size(), requests);
    // Only then is there a second target to look at; the plain name and password need no escaping,
    // the token does.
    if (requests == 2)
        QCOMPARE(rig.targets()[1], QByteArray("/changewifi?username=Office&password=pw&token=t%2F1%2B"));
    QCOMPARE(detail->detailWifiMessage(), message);
    QCOMPARE(boardInfoRequests(channel, askedForInfo), askedForInfo ? 1 : 0);
}

QTEST_MAIN(DeviceExchangeTest)
#include "tst_deviceexchange.moc"
