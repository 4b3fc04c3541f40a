// A board's time zone and disconnection timeout: the text form of the zone, the checks of what was
// typed, what is sent to the cloud and what the user is shown for each answer.
#include "support/CloudFixture.h"
#include "support/TestApp.h"

#include "core/Json.h"
#include "devices/TimeZoneText.h"

#include <QTest>

namespace {

// One relay of board 4, whose key is "dk4", with the given board fields.
boost::json::object entry(boost::json::object device)
{
    // Integers here and text for "Value": the fields are the ones a cloud list entry carries.
    // "Device.TimeZone", "Device.DisconnectionTimeOut" and "Device.Connected" are left out, so a
    // test that doesn't pass them runs against a board without them.
    boost::json::object e{{"Id", 41}, {"Key", "k41"}, {"Name", "Relay1"}, {"Description", "چراغ"},
                          {"Value", "0"}, {"DeviceId", 4}, {"Device.Id", 4}, {"Device.Key", "dk4"},
                          {"Device.Chip", "c"}, {"Device.Mac", "m"}};
    // Copied last, so a field given by the test replaces the default of the same name instead of
    // standing beside it.
    for (const auto &kv : device)
        e[kv.key()] = kv.value();
    return e;
}

// A signed-in client on board 4's detail screen, talking to `server`.
void openBoard(TestApp &app, boost::json::object device = {})
{
    // The sign-in puts "tok-1" into the session; the request bodies checked below expect it as
    // "Token".
    app.ctx.session.signIn({}, QStringLiteral("tok-1"));
    app.setList({entry(std::move(device))});
    // The list screen is shown before the board is opened, so the detail screen has a list to
    // return to: goBack() and a successful removal both rely on that.
    app.state->show(Screen::DeviceList);
    app.state->deviceList()->openDevice(4);
}

// The JSON object in the body of the latest request. At least one request must have arrived, since
// constLast() needs a non-empty list; tests call this only for rows that send something.
boost::json::object sentBody(const ScriptedHttpServer &server)
{
    const auto v = parseJson(std::string_view(server.requests().constLast().body.constData(),
                                              size_t(server.requests().constLast().body.size())));
    // A body that is not a JSON object comes back as an empty object, so the caller's comparison
    // fails with readable text instead of an exception from as_object().
    return v && v->is_object() ? v->as_object() : boost::json::object();
}

} // namespace

// QtTest runs each private slot as a test, and a slot named with "_data" fills the table for the
// slot of the same name. The names in addColumn and QFETCH must match, as must their types. Rows
// share nothing: every run builds its own TestApp and, where it needs one, its own scripted
// server.
class DeviceSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeZoneText_data();
    void timeZoneText();
    void storedTimeZone_data();
    void storedTimeZone();
    void saveTimeZone_data();
    void saveTimeZone();
    void saveTimeout_data();
    void saveTimeout();
    void inputsBelongToOneBoard();
    void wifiPasswordKeepsTheNetworkName();
    void saveDescription_data();
    void saveDescription();
    void removal_data();
    void removal();
    void firmwarePage_data();
    void firmwarePage();
    void boardGoneFromTheList();
};

void DeviceSettingsTest::timeZoneText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds"); // -1 for a text that is not a time zone
    QTest::addColumn<QString>("shown");  // secondsToTimezone(seconds), when it differs from text
    QTest::newRow("+03:30") << "+03:30" << qint64(12600) << "";
    QTest::newRow("no sign") << "3:30" << qint64(12600) << "+03:30";
    // The sign covers hours and minutes together: -(3 * 3600 + 30 * 60) = -12600, not -10800 +
    // 1800.
    QTest::newRow("-03:30") << "-03:30" << qint64(-12600) << "";
    // The hour is zero here, so the sign cannot be taken from the hour's number: "-00" read as an
    // integer is 0 and the minus would be lost.
    QTest::newRow("-00:30") << "-00:30" << qint64(-1800) << "";
    // Minutes above 59 are accepted and carried over: 3 * 3600 + 75 * 60 = 15300, which is written
    // back as 4 hours and 15 minutes.
    QTest::newRow("minutes past 59") << "+03:75" << qint64(15300) << "+04:15";
    QTest::newRow("+00:00") << "+00:00" << qint64(0) << "";
    // Refused forms: no minutes, one minute digit, a decimal fraction, a seconds part, three hour
    // digits, nothing at all, a leading space, and Persian digits, even though the interface is in
    // Persian.
    for (const char *bad : {"+3", "03:3", "3.5", "+03:30:00", "+003:30", "", " +03:30", "۰۳:۳۰"})
        QTest::newRow(qPrintable(QStringLiteral("not a zone: '%1'").arg(QString::fromUtf8(bad))))
            << QString::fromUtf8(bad) << qint64(-1) << "";
}

void DeviceSettingsTest::timeZoneText()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QFETCH(QString, shown);
    const auto read = timezoneToSeconds(text);
    // -1 can stand for "not a zone" because hours and minutes give only multiples of 60, so no
    // readable text yields it.
    if (seconds == -1) {
        QVERIFY(!read);
        return;
    }
    // Compared as an optional, so a text wrongly refused is reported as a failed comparison rather
    // than dereferenced while empty.
    QCOMPARE(read, std::optional<qint64>(seconds));
    // The way back gives the normal form, with a sign and two-digit hours; an empty "shown" means
    // the typed text already has that form.
    QCOMPARE(secondsToTimezone(seconds), shown.isEmpty() ? text : shown);
}

void DeviceSettingsTest::storedTimeZone_data()
{
    QTest::addColumn<QString>("zone"); // JSON text of "Device.TimeZone", empty for absent
    QTest::addColumn<QString>("shown");
    // 12345 = 3 * 3600 + 25 * 60 + 45, and the 45 seconds are dropped, not rounded up to 03:26.
    QTest::newRow("12345 drops its leftover seconds") << "12345" << "+03:25";
    // Less than a minute leaves 00:00, but the minus of the stored number stays.
    QTest::newRow("-45") << "-45" << "-00:00";
    QTest::newRow("absent") << "" << "+00:00";
    QTest::newRow("null") << "null" << "+00:00";
    // 360000 / 3600 = 100: hours are neither wrapped at 24 nor cut to two digits.
    QTest::newRow("100 hours") << "360000" << "+100:00";
}

void DeviceSettingsTest::storedTimeZone()
{
    QFETCH(QString, zone);
    QFETCH(QString, shown);
    TestApp app;
    boost::json::object device;
    // An empty column leaves the field out altogether, which is a different case from the "null"
    // row, where the field is present with a JSON null.
    if (!zone.isEmpty())
        device["Device.TimeZone"] = *parseJson(zone);
    openBoard(app, device);
    QCOMPARE(app.state->deviceDetail()->storedTimeZone(), shown);
}

void DeviceSettingsTest::saveTimeZone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status"); // 0: nothing is to be sent
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sent"); // "TimeZone" as sent
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    const QByteArray ok = R"({"Success":true})";
    QTest::newRow("saved") << "+03:30" << 200 << ok << "12600" << fa("success") << fa("timeZoneSaved");
    QTest::newRow("negative") << "-03:30" << 200 << ok << "-12600" << fa("success") << fa("timeZoneSaved");
    QTest::newRow("refused with the cloud's words")
        << "3:30" << 200 << QByteArray(R"({"Success":false,"Message":"دستگاه پیدا نشد"})") << "12600" << fa("error")
        << QStringLiteral("دستگاه پیدا نشد");
    // The body says success but the status is 500: the status decides, and the body's "Success"
    // does not count.
    QTest::newRow("other status") << "-00:30" << 500 << ok << "-1800" << fa("error") << fa("failedToSaveTimeZone");
    // A 200 whose body cannot be read gets a message of its own, different from the one for a bad
    // status.
    QTest::newRow("not JSON") << "+03:75" << 200 << QByteArray("<html>") << "15300" << fa("error")
                              << fa("connectionIssue");
    // The last two rows fail the check of the typed text, so the dialog comes without any request.
    QTest::newRow("empty") << "" << 0 << QByteArray() << "" << fa("error") << fa("valueCannotBeEmpty");
    QTest::newRow("not a zone") << "+3" << 0 << QByteArray() << "" << fa("invalidTimeZone")
                                << fa("invalidTimeZoneMessage");
}

void DeviceSettingsTest::saveTimeZone()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sent);
    QFETCH(QString, title);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    // Rows with status 0 still get a working route, so a request sent by mistake would be answered
    // and then found by the requests() check below.
    server.respond("/savedevicetimezone", status ? status : 200, answer);
    TestApp app(settingsFor(server));
    openBoard(app);
    // Queued before the save starts, so the result dialog finds its answer waiting when it opens.
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    // Set for the empty row too: an emptied field is an error, whereas an untouched one holds the
    // board's stored zone.
    app.state->deviceDetail()->setTimeZoneInput(typed);

    QVERIFY(finishes(app.state->deviceDetail(), &DeviceDetailState::saveTimeZone));
    QTRY_COMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown.constFirst().title, title);
    QCOMPARE(app.dialogs.shown.constFirst().message, message);
    if (!status) {
        QVERIFY(server.requests().isEmpty());
        return;
    }
    QCOMPARE(server.requests().size(), 1);
    const boost::json::object body = sentBody(server);
    // The seconds go out as JSON text, "12600" and not 12600, with the board named by its key
    // rather than its id.
    QCOMPARE(jsonSerialize(body), jsonSerialize(boost::json::object{
                                      {"Token", "tok-1"}, {"Key", "dk4"}, {"TimeZone", sent.toStdString()}}));
    // Checked for each row that sent something, so the overlay has to be gone after a refusal, a
    // bad status or an unreadable answer as well as after a save.
    QVERIFY(!app.ctx.loadingOverlay().isShown());
}

void DeviceSettingsTest::saveTimeout_data()
{
    QTest::addColumn<QString>("stored"); // "Device.DisconnectionTimeOut" as JSON text, empty for absent
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status"); // 0: nothing is to be sent
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    const QByteArray ok = R"({"Success":true})";
    QTest::newRow("typed") << "5" << "15" << 200 << ok << "15" << fa("successTitle") << fa("timeoutSavedSuccess");
    // With nothing typed, the stored 7 is sent again, as the text "7"; a board without a stored
    // value sends "0".
    QTest::newRow("untouched: the stored one again")
        << "7" << "" << 200 << ok << "7" << fa("successTitle") << fa("timeoutSavedSuccess");
    QTest::newRow("no stored one: 0 again") << "" << "" << 200 << ok << "0" << fa("successTitle")
                                            << fa("timeoutSavedSuccess");
    // The text is checked to be a whole number but sent as typed, so "+5" is not turned into "5".
    QTest::newRow("sign kept") << "5" << "+5" << 200 << ok << "+5" << fa("successTitle") << fa("timeoutSavedSuccess");
    QTest::newRow("negative passes") << "5" << "-5" << 200 << ok << "-5" << fa("successTitle")
                                     << fa("timeoutSavedSuccess");
    QTest::newRow("refused") << "5" << "9" << 200 << QByteArray(R"({"Success":false,"Message":"نه"})") << "9"
                             << fa("errorTitle") << QStringLiteral("نه");
    // A failure is said, never left looking like a save.
    QTest::newRow("other status") << "5" << "9" << 404 << ok << "9" << fa("errorTitle") << fa("connectionNotOk");
    // "Message" is shown only when it is text; the number 1 here gives way to the general failure
    // message.
    QTest::newRow("Message not text") << "5" << "9" << 200 << QByteArray(R"({"Success":false,"Message":1})") << "9"
                                      << fa("errorTitle") << fa("connectionNotOk");
    QTest::newRow("letters") << "5" << "abc" << 0 << QByteArray() << "" << fa("errorTitle")
                             << fa("valueShouldBeNumber");
    QTest::newRow("fraction") << "5" << "1.5" << 0 << QByteArray() << "" << fa("errorTitle")
                              << fa("valueShouldBeNumber");
}

void DeviceSettingsTest::saveTimeout()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sent);
    QFETCH(QString, title);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    server.respond("/savedevicetimeout", status ? status : 200, answer);
    TestApp app(settingsFor(server));
    boost::json::object device;
    if (!stored.isEmpty())
        device["Device.DisconnectionTimeOut"] = *parseJson(stored);
    openBoard(app, device);
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    // The setter is skipped for an empty column, so these rows test a field nobody touched, not
    // one that was cleared.
    if (!typed.isEmpty())
        app.state->deviceDetail()->setTimeoutInput(typed);

    QVERIFY(finishes(app.state->deviceDetail(), &DeviceDetailState::changeDisconnectionTime));
    QTRY_COMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown.constFirst().title, title);
    QCOMPARE(app.dialogs.shown.constFirst().message, message);
    if (!status) {
        QVERIFY(server.requests().isEmpty());
        return;
    }
    QCOMPARE(jsonSerialize(sentBody(server)),
             jsonSerialize(boost::json::object{{"Token", "tok-1"}, {"Key", "dk4"}, {"Timeout", sent.toStdString()}}));
}

void DeviceSettingsTest::inputsBelongToOneBoard()
{
    // What was typed on one board's screen is never sent for another board: the next board's screen
    // starts from its own stored values.
    TestApp app;
    openBoard(app, {{"Device.TimeZone", 3600}});
    // The second board differs in its ids and zone only. It keeps the key "dk4" from entry(), so
    // the inputs must be told apart by device id.
    boost::json::object other = entry({{"Device.TimeZone", -7200}});
    other["Id"] = 91;
    other["DeviceId"] = 9;
    other["Device.Id"] = 9;
    // Replaces the one-board list from openBoard() while board 4 stays open; both boards must be
    // in it for the later openDevice(9).
    app.setList({entry({{"Device.TimeZone", 3600}}), other});
    DeviceDetailState *detail = app.state->deviceDetail();
    detail->setDescriptionInput(QStringLiteral("قدیم"));
    detail->setTimeoutInput(QStringLiteral("30"));
    detail->setTimeZoneInput(QStringLiteral("+05:00"));
    detail->setDetailWifiUsername(QStringLiteral("home"));
    detail->setDetailWifiPassword(QStringLiteral("secret"));
    app.state->goBack();
    app.state->deviceList()->openDevice(9);
    // Asked for again after the switch, so the test does not depend on one state object serving
    // both boards.
    detail = app.state->deviceDetail();
    for (const QString &input : {detail->descriptionInput(), detail->timeoutInput(), detail->detailWifiUsername(),
                                 detail->detailWifiPassword()})
        QVERIFY(input.isEmpty());
    // The zone field does not start empty like the others: it shows the board's own -7200 seconds,
    // which is -02:00, and not the "+05:00" typed for board 4.
    QCOMPARE(detail->timeZoneInput(), QStringLiteral("-02:00"));
}

void DeviceSettingsTest::wifiPasswordKeepsTheNetworkName()
{
    TestApp app;
    openBoard(app, {{"Device.WifiUsername", "home-net"}});
    DeviceDetailState *detail = app.state->deviceDetail();
    detail->setDetailWifiPassword(QStringLiteral("p"));
    // Typing only a password takes over the stored network name, so the pair is complete without
    // retyping the name.
    QCOMPARE(detail->detailWifiUsername(), QStringLiteral("home-net"));
    detail->setDetailWifiUsername(QStringLiteral("other-net"));
    detail->setDetailWifiPassword(QStringLiteral("pw"));
    // A name typed by the user wins: a later password edit must not bring "home-net" back.
    QCOMPARE(detail->detailWifiUsername(), QStringLiteral("other-net"));
}

void DeviceSettingsTest::saveDescription_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status"); // 0: nothing is to be sent
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("title"); // empty: no dialog
    QTest::addColumn<QString>("message");
    QTest::newRow("saved") << "کنار در" << 200 << QByteArray(R"({"Success":true})") << "Success"
                           << "Description saved successfully.";
    QTest::newRow("refused") << "x" << 200 << QByteArray(R"({"Success":false,"Message":"نمی‌شود"})") << "Error"
                             << QStringLiteral("نمی‌شود");
    // A failure is said, never left looking like a save.
    QTest::newRow("other status") << "x" << 502 << QByteArray() << fa("errorTitle") << fa("connectionNotOk");
    QTest::newRow("not JSON") << "x" << 200 << QByteArray("oops") << fa("errorTitle") << fa("connectionNotOk");
    // Unlike the timeout, an untouched description is not sent again, although the board has a
    // stored one; the user sees no dialog either.
    QTest::newRow("untouched: nothing") << "" << 0 << QByteArray() << "" << "";
}

void DeviceSettingsTest::saveDescription()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, title);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    server.respond("/savedevicedescription", status ? status : 200, answer);
    TestApp app(settingsFor(server));
    openBoard(app, {{"Device.Description", "قبلی"}});
    app.dialogs.queueAnswer(QStringLiteral("OK"));
    if (!typed.isEmpty())
        app.state->deviceDetail()->setDescriptionInput(typed);

    QVERIFY(finishes(app.state->deviceDetail(), &DeviceDetailState::saveDescription));
    if (title.isEmpty()) {
        // Absence can only be checked after some time has passed: without the wait, a request or
        // dialog that comes slightly late would go unnoticed.
        QTest::qWait(50);
        QVERIFY(app.dialogs.shown.isEmpty());
        QVERIFY(server.requests().isEmpty());
        return;
    }
    QTRY_COMPARE(app.dialogs.shown.size(), 1);
    QCOMPARE(app.dialogs.shown.constFirst().title, title);
    QCOMPARE(app.dialogs.shown.constFirst().message, message);
    QCOMPARE(jsonSerialize(sentBody(server)),
             jsonSerialize(boost::json::object{
                 {"Token", "tok-1"}, {"Key", "dk4"}, {"Description", typed.toStdString()}}));
}

void DeviceSettingsTest::removal_data()
{
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("status"); // 0: nothing is to be sent
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("message"); // of a second dialog; empty for none
    QTest::newRow("confirmed, removed") << "OK" << 200 << QByteArray(R"({"Success":true})") << "DeviceList" << "";
    // A refusal or failure leaves the user on the board's screen with a second dialog; only a
    // successful removal goes back to the list, without a further message.
    QTest::newRow("confirmed, refused") << "OK" << 200 << QByteArray(R"({"Success":false,"Message":"مال شما نیست"})")
                                        << "DeviceDetail" << QStringLiteral("مال شما نیست");
    QTest::newRow("confirmed, failed") << "OK" << 500 << QByteArray() << "DeviceDetail" << fa("connectionNotOk");
    QTest::newRow("cancelled") << "Cancel" << 0 << QByteArray() << "DeviceDetail" << "";
}

void DeviceSettingsTest::removal()
{
    QFETCH(QString, confirm);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, view);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    server.respond("/removedevice", status ? status : 200, answer);
    TestApp app(settingsFor(server));
    openBoard(app);
    app.dialogs.queueAnswer(confirm);
    // Answers are used in order: the first for the confirmation, this one for the error dialog
    // that two of the rows bring up. In the other rows it stays unused.
    app.dialogs.queueAnswer(QStringLiteral("OK"));

    QVERIFY(finishes(app.state->deviceDetail(), &DeviceDetailState::removeDevice));
    const ShownDialog asked = app.dialogs.shown.constFirst();
    QCOMPARE(asked.kind, QStringLiteral("confirm"));
    QCOMPARE(asked.title, fa("removeDevice"));
    QCOMPARE(asked.message, fa("removeThisDeviceAlarm"));
    if (!status) {
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(screenName(app.state->currentView()), view);
        return;
    }
    QVERIFY(server.waitForRequests(1));
    // Polled, because the screen changes only once the answer has been handled, which can be after
    // the server has recorded the request.
    QTRY_COMPARE(screenName(app.state->currentView()), view);
    QCOMPARE(jsonSerialize(sentBody(server)), jsonSerialize(boost::json::object{{"Token", "tok-1"}, {"Key", "dk4"}}));
    if (!message.isEmpty()) {
        QTRY_COMPARE(app.dialogs.shown.size(), 2);
        QCOMPARE(app.dialogs.shown.at(1).message, message);
    }
}

void DeviceSettingsTest::firmwarePage_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("confirmed") << "OK" << true;
    QTest::newRow("cancelled") << "Cancel" << false;
}

// Updating is not a cloud request: once confirmed, it opens a page on the board's own address, so
// this test needs no scripted server.
void DeviceSettingsTest::firmwarePage()
{
    QFETCH(QString, answer);
    QFETCH(bool, opened);
    Settings settings;
    settings.deviceAddress = QStringLiteral("192.168.4.1");
    TestApp app(settings);
    openBoard(app);
    app.dialogs.queueAnswer(answer);
    QVERIFY(finishes(app.state->deviceDetail(), &DeviceDetailState::updateDevice));
    const ShownDialog asked = app.dialogs.shown.constFirst();
    QCOMPARE(asked.title, fa("note"));
    QCOMPARE(asked.message, fa("updateDeviceConfirmation") + QLatin1Char('\n') + fa("downloadFirmwareWarning"));
    // The whole list of opened addresses is compared, so a page opened twice fails, as does any
    // page opened after a cancel.
    QCOMPARE(app.urls.opened,
             opened ? QList<QUrl>{QUrl(QStringLiteral("http://192.168.4.1/preupdate?status=1"))} : QList<QUrl>{});
}

void DeviceSettingsTest::boardGoneFromTheList()
{
    TestApp app;
    openBoard(app);
    // The flag must be false while the board is listed; otherwise the check at the end would prove
    // nothing.
    QVERIFY(!app.state->deviceDetail()->deviceMissing());
    // A list without the board: the screen says so instead of showing an empty page.
    app.setList(DeviceList());
    // No channel is connected in this test, so the signal that tells the screen about a new list
    // is emitted by hand, after the list is in place.
    Q_EMIT app.channel.deviceListArrived();
    QVERIFY(app.state->deviceDetail()->deviceMissing());
    QCOMPARE(app.state->screen(), QStringLiteral("DeviceDetailPage"));
}

// Supplies main() and runs the slots. The moc file has to be included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(DeviceSettingsTest)
#include "tst_devicesettings.moc"
