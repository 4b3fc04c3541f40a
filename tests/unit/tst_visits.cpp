// The screens whose state lives as long as one visit of the screen.
#include "support/CloudFixture.h"
#include "support/TestApp.h"

#include <QSignalSpy>
#include <QTest>

class VisitsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aVisitStartsAfresh_data();
    void aVisitStartsAfresh();
};

// The recovery, detail and new-device screens get a state of their own for each visit. Left while an
// action waits for its answer and opened again (the detail for another board), the screen starts from
// nothing typed and no stage passed; the late answer is dropped with the state it was for: no dialog, no
// message, no move to another screen on the new visit.
void VisitsTest::aVisitStartsAfresh_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("recovery") << Screen::Recovery << QByteArray("/forgetpassword");
    QTest::newRow("device detail") << Screen::DeviceDetail << QByteArray("/savedevicedescription");
    QTest::newRow("new device") << Screen::NewDevice << QByteArray("/adddevice");
}

void VisitsTest::aVisitStartsAfresh()
{
    QFETCH(Screen, screen);
    QFETCH(QByteArray, path);
    ScriptedHttpServer cloud;
    cloud.hold(path);
    TestApp app(settingsFor(cloud));
    QVERIFY(app.start());
    app.ctx.session.signIn(QStringLiteral("ali"), QStringLiteral("tok"));
    boost::json::array boards = boardSeven();
    boost::json::object nine = boards.at(0).as_object();
    nine["Id"] = 91;
    nine["DeviceId"] = 9;
    nine["Device.Id"] = 9;
    nine["Device.Key"] = "dk9";
    boards.push_back(nine);
    app.setList(boards);

    // The first visit: something typed, and an action sent.
    switch (screen) {
    case Screen::Recovery:
        app.state->show(Screen::Login);
        app.state->login()->showForgetPassword();
        app.state->recovery()->setRecoveryEmail(QStringLiteral("ali@example.com"));
        app.state->recovery()->sendCode();
        break;
    case Screen::DeviceDetail:
        app.state->show(Screen::DeviceList);
        app.state->deviceList()->openDevice(7);
        app.state->deviceDetail()->setDescriptionInput(QStringLiteral("hall"));
        app.state->deviceDetail()->setTimeoutInput(QStringLiteral("30"));
        app.state->deviceDetail()->setDetailWifiPassword(QStringLiteral("secret"));
        app.state->deviceDetail()->saveDescription();
        break;
    default:
        app.state->show(Screen::DeviceList);
        app.state->deviceList()->addDevice();
        app.state->exchange()->setDeviceChip(QStringLiteral("chip7"));
        app.state->exchange()->setDeviceMac(QStringLiteral("AA:BB"));
        app.state->newDevice()->setNewWifiUsername(QStringLiteral("HomeNet"));
        app.state->newDevice()->setNewWifiSent(true);
        app.state->newDevice()->addNewDevice();
        break;
    }
    QPointer<ScreenState> first = app.state->visit();
    QVERIFY(first);
    QVERIFY(first->running());
    QTRY_COMPARE(cloud.heldCount(), 1);

    // Left while it waits, then opened again.
    app.state->goBack();
    QVERIFY(!app.state->visit());
    if (screen == Screen::Recovery)
        app.state->login()->showForgetPassword();
    else if (screen == Screen::DeviceDetail)
        app.state->deviceList()->openDevice(9);
    else
        app.state->deviceList()->addDevice();
    ScreenState *second = app.state->visit();
    QVERIFY(second);
    QVERIFY(second != first);
    QTRY_VERIFY(!first); // the first visit's state has gone
    QVERIFY(!second->running());

    const auto nothingTyped = [&] {
        switch (screen) {
        case Screen::Recovery: {
            const RecoveryState *r = app.state->recovery();
            return r && r->recoveryEmail().isEmpty() && r->recoveryEmailMessage().isEmpty() &&
                   !r->recoveryCodeSent();
        }
        case Screen::DeviceDetail: {
            const DeviceDetailState *d = app.state->deviceDetail();
            return d && d->selectedDeviceKey() == QLatin1String("dk9") && d->descriptionInput().isEmpty() &&
                   d->timeoutInput().isEmpty() && d->detailWifiPassword().isEmpty();
        }
        default: {
            const NewDeviceState *n = app.state->newDevice();
            return n && n->newWifiUsername().isEmpty() && !n->newWifiSent() &&
                   n->addDeviceMessage().isEmpty() && app.state->exchange()->deviceChip().isEmpty();
        }
        }
    };
    QVERIFY(nothingTyped());

    // The first visit's answer, a success, arrives now.
    QVERIFY(cloud.releaseHeld(200, R"({"Success":true})"));
    QTRY_COMPARE(cloud.heldCount(), 0);
    QTest::qWait(100);
    QVERIFY(app.dialogs.shown.isEmpty());
    QCOMPARE(app.state->currentView(), screen);
    QCOMPARE(app.state->visit(), second);
    QVERIFY(nothingTyped());
    QVERIFY(!second->running());
}

QTEST_MAIN(VisitsTest)
#include "tst_visits.moc"
