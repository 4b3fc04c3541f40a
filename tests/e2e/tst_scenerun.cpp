// Running a scene: against lumivoke-sim, a relay that differs is switched, one already so is left, an
// offline board's and a vanished relay's are said; against a scripted peer, each way a command can end
// (confirmed, not confirmed in time, its board gone offline, its relay removed, the channel lost).
#include "core/AppDictionary.h"
#include "core/DisplayText.h"
#include "devices/SceneRun.h"
#include "support/ChannelClient.h"
#include "support/SimClient.h"
#include "support/TestApp.h"

#include <boost/json/serialize.hpp>
#include <QTest>

using lumivoke::sim::SimServer;

namespace {

// Runs scenes and compares three views of each run: the outcome per target, the one-line summary,
// and what reached the sim or the scripted peer. runScene returns a task; the tests that call it
// directly wait for it with a time limit first and then read its result. The sim tests sign in
// through the app's own login state and wait for a fresh device list. The scripted ones feed
// boardSevenMessage lists by hand, so the moment a list arrives relative to the command is under
// the test's control.
const QString kUpdate71On =
    QStringLiteral(R"({"command":"updatevalue","data":{"Id":71,"Key":"k71","Value":true}})");

// Board 7's list with relay 71 at `value71`, the board `online` or not, relay 73 left out or not.
QString boardSevenMessage(const char *value71, bool online = true, bool with73 = true)
{
    boost::json::array list;
    for (boost::json::value &v : boardSeven()) {
        boost::json::object &e = v.as_object();
        if (e["Id"].as_int64() == 73 && !with73)
            continue;
        // The list carries the value as text, "0" or "1", while the command in kUpdate71On carries
        // a JSON boolean.
        if (e["Id"].as_int64() == 71)
            e["Value"] = value71;
        // The online state is repeated in each relay's entry, so all of them have to change for
        // the board to count as offline as a whole.
        e["Device.Connected"] = online ? 1 : 0;
        list.push_back(e);
    }
    boost::json::object message;
    message["command"] = "ongetswitches";
    message["data"] = std::move(list);
    return QString::fromStdString(boost::json::serialize(message));
}

// The spy is set up before doLogin so that the signal cannot be missed. The end of the login is
// not taken as success: isLoggedIn decides, so a refused password gives false, as does a timeout.
bool signIn(TestApp &app, const QString &user, const QString &password)
{
    app.state->login()->setLoginUsername(user);
    app.state->login()->setLoginPassword(password);
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    return waitFor(login) && app.state->isLoggedIn();
}

// Goes through the drawer entry, as a user would, and waits for it to report back before looking
// at the session. True means that the session is really over, not just that the entry was opened.
bool signOut(TestApp &app)
{
    QSignalSpy opened(app.state.get(), &PageRouter::drawerItemOpened);
    app.state->openDrawerItem(QStringLiteral("Logout"));
    return waitFor(opened) && !app.ctx.session.isSignedIn();
}

QStringList sceneNames(ScenesState &scenes)
{
    QStringList names;
    for (const SceneRow &r : scenes.scenes()->rows())
        names << r.name;
    return names;
}

// Keeps the order of the run's targets, so a test can compare the whole result with one list
// written in the order of its scene.
std::vector<TargetOutcome> outcomesOf(const SceneRunOutcome &run)
{
    std::vector<TargetOutcome> outcomes;
    for (const TargetReport &r : run.targets)
        outcomes.push_back(r.outcome);
    return outcomes;
}

} // namespace

// Lets the enum be a column type in the test table and be fetched from it. It stands outside the
// anonymous namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(TargetOutcome)

class SceneRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void againstTheSim();
    void scenesBelongToTheAccount();
    void afterTheCommand_data();
    void afterTheCommand();
    void channelDownSendsNothing();
    void waitsForTheCloudsFirstList();
};

// One run with five targets covers four outcomes at once. The targets are picked so that each
// relay's value in the sim afterwards tells whether a command was sent.
void SceneRunTest::againstTheSim()
{
    QString error;
    std::unique_ptr<SimServer> sim = startSeededSim(&error);
    QVERIFY2(sim, qPrintable(error));
    TestApp app(settingsFor(*sim));
    QVERIFY(app.start());
    app.state->rebuild();
    app.state->login()->setLoginUsername(QStringLiteral("demo"));
    app.state->login()->setLoginPassword(QStringLiteral("demo-test-pw"));
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    QVERIFY(waitFor(login));
    QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);

    // Board 11 is online (111 off, 112 on), board 12 offline; relay 119 is on no board.
    const std::vector<SceneTarget> targets = {
        {11, 111, true, QStringLiteral("old name"), QStringLiteral("old label")},
        {11, 112, true, {}, {}},
        {12, 121, true, {}, {}},
        {12, 122, false, {}, {}},
        {11, 119, false, QStringLiteral("Hall"), QStringLiteral("Lamp {board} & co")},
    };
    // The first wait is bounded, so a run that hangs fails the test after 10 seconds.
    // QCoro::waitFor then only takes the result of the finished task; used alone it would have no
    // time limit.
    auto run = runScene(app.ctx, app.channel, app.store, targets);
    QVERIFY(waitFor(run, 10000));
    const SceneRunOutcome outcome = QCoro::waitFor(run);

    const std::vector<TargetOutcome> expected = {TargetOutcome::Switched, TargetOutcome::AlreadySo,
                                                 TargetOutcome::BoardOffline, TargetOutcome::BoardOffline,
                                                 TargetOutcome::NoSuchRelay};
    QCOMPARE(outcomesOf(outcome), expected);
    QCOMPARE(sim->relayValue(111), std::optional<int>(1));
    QCOMPARE(sim->relayValue(112), std::optional<int>(1));
    // Nothing goes to an offline board.
    QCOMPARE(sim->relayValue(121), std::optional<int>(0));
    // Both relays of board 12 differ from what the scene wants (121 is off and wanted on, 122 is
    // on and wanted off), so unchanged values show that neither got a command.
    QCOMPARE(sim->relayValue(122), std::optional<int>(1));
    // The names are the list's; a vanished relay's are the scene's own.
    QCOMPARE(outcome.targets[0].relayLabel, QStringLiteral("لوستر"));
    QCOMPARE(outcome.targets[0].boardName, QStringLiteral("چراغ پذیرایی"));
    // Relays already in the wanted state count too: 111 switched and 112 already on make 2.
    QCOMPARE(outcome.inPlace(), 2);
    QVERIFY(!outcome.channelDown && !outcome.sessionEnded);

    // One line, the offline board named once, each name in its isolate.
    const QChar lrm(0x200E), rlm(0x200F);
    // The leading mark fixes the line's direction, whatever script the names are in. The label
    // "Lamp {board} & co" has to come out unchanged: braces in a name are not a placeholder to
    // fill, and the ampersand is not escaped.
    QCOMPARE(outcome.summary(QStringLiteral("en")),
             lrm + QStringLiteral("2 of 5 switched; ") + isolated(QStringLiteral("پمپ آب باغچه")) +
                 QStringLiteral(" is offline; ") + isolated(QStringLiteral("Lamp {board} & co")) +
                 QStringLiteral(" of ") + isolated(QStringLiteral("Hall")) +
                 QStringLiteral(" is no longer on the account"));
    QCOMPARE(outcome.summary(QStringLiteral("fa")),
             rlm + QStringLiteral("2 از 5 رله به حالت سناریو درآمد؛ ") +
                 isolated(QStringLiteral("پمپ آب باغچه")) + QStringLiteral(" آفلاین است؛ ") +
                 isolated(QStringLiteral("Lamp {board} & co")) + QStringLiteral(" از ") +
                 isolated(QStringLiteral("Hall")) + QStringLiteral(" دیگر در حساب نیست"));
}

// Follows one scene through sign-out, another account, the first account again and a restart. The
// same ScenesState object is used across the sign-outs, so its rows have to follow the session by
// themselves.
void SceneRunTest::scenesBelongToTheAccount()
{
    QString error;
    std::unique_ptr<SimServer> sim = startSeededSim(&error);
    QVERIFY2(sim, qPrintable(error));
    // Declared outside the block so that it outlives the first app: the restarted one reads what
    // the first has stored there.
    QTemporaryDir config;
    {
        TestApp app(settingsFor(*sim), shortTiming(), config.path());
        QVERIFY(app.start());
        app.state->rebuild();
        QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
        // The relay picker below needs the account's devices, so the list has to be there before
        // the scene is made.
        QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);

        // "Night": the living room's chandelier on.
        ScenesState &scenes = *app.state->scenes();
        app.state->openDrawerItem(QStringLiteral("Scenes"));
        QTRY_COMPARE(app.state->currentView(), Screen::Scenes);
        scenes.newScene();
        scenes.nameHolder()->setText(QStringLiteral("شب"));
        const std::vector<PickerRow> &rows = scenes.relays()->rows();
        const auto chandelier =
            std::find_if(rows.begin(), rows.end(), [](const PickerRow &r) { return r.relayId == 111; });
        QVERIFY(chandelier != rows.end());
        // The picker is addressed by row, not by relay id, so the position found above is turned
        // into an index.
        scenes.setTargetOn(int(chandelier - rows.begin()), true);
        scenes.saveScene();
        QVERIFY(!scenes.editing());
        QCOMPARE(sceneNames(scenes), QStringList{QStringLiteral("شب")});

        // Signing out wipes the preferences; another account signed in then has no scenes.
        QVERIFY(signOut(app));
        QVERIFY(sceneNames(scenes).isEmpty());
        QVERIFY(signIn(app, QStringLiteral("sara"), QStringLiteral("sara-test-pw")));
        QVERIFY(sceneNames(scenes).isEmpty());
        // An account without scenes is a normal state and must not show up as a storage message.
        QVERIFY(scenes.storeMessage().isEmpty());

        // The same account again finds its scene, and runs it.
        QVERIFY(signOut(app));
        QVERIFY(signIn(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
        QCOMPARE(sceneNames(scenes), QStringList{QStringLiteral("شب")});
        QTRY_VERIFY_WITH_TIMEOUT(app.channel.hasFreshList(), 10000);
        QSignalSpy finished(&scenes, &ScenesState::runFinished);
        scenes.runScene(0);
        QVERIFY(waitFor(finished, 10000));
        QCOMPARE(sim->relayValue(111), std::optional<int>(1));
        // The row keeps the run's summary in Persian, with the right-to-left mark in front: one
        // target, switched, gives 1 of 1.
        QCOMPARE(scenes.scenes()->rows().at(0).outcome,
                 QChar(0x200F) + QStringLiteral("1 از 1 رله به حالت سناریو درآمد"));
    }
    // A new start with the stored login has it too.
    TestApp restarted(settingsFor(*sim), shortTiming(), config.path());
    // Nobody signs in here; the session comes from the configuration directory alone.
    QVERIFY(restarted.start());
    QVERIFY(restarted.ctx.session.isSignedIn());
    QCOMPARE(sceneNames(*restarted.state->scenes()), QStringList{QStringLiteral("شب")});
}

// Qt Test runs afterTheCommand once for each row. Relay 72 is off already and counts as in place,
// so "confirmed" says 2 of 2, while "signed out", with relay 71 still open, says 1 of 2.
void SceneRunTest::afterTheCommand_data()
{
    QTest::addColumn<QString>("answer"); // what the peer does once the command has come
    QTest::addColumn<TargetOutcome>("outcome");
    QTest::addColumn<QString>("said"); // a part of the English line
    QTest::newRow("confirmed") << QStringLiteral("on") << TargetOutcome::Switched
                               << QStringLiteral("2 of 2 switched");
    QTest::newRow("a list without the change") << QStringLiteral("off") << TargetOutcome::NotConfirmed
                                               << QStringLiteral("was not confirmed in time");
    QTest::newRow("silence") << QString() << TargetOutcome::NotConfirmed
                             << QStringLiteral("was not confirmed in time");
    QTest::newRow("board went offline")
        << QStringLiteral("offline") << TargetOutcome::BoardOffline << QStringLiteral("is offline");
    QTest::newRow("relay removed") << QStringLiteral("removed") << TargetOutcome::NoSuchRelay
                                   << QStringLiteral("is no longer on the account");
    QTest::newRow("channel closed") << QStringLiteral("close") << TargetOutcome::ChannelDown
                                    << QStringLiteral("no connection to the cloud");
    // Signed out while it waits: nothing more is known, and only that is said.
    QTest::newRow("signed out") << QStringLiteral("sign out") << TargetOutcome::NotConfirmed
                                << QStringLiteral("1 of 2 switched; the session ended");
}

void SceneRunTest::afterTheCommand()
{
    QFETCH(QString, answer);
    QFETCH(TargetOutcome, outcome);
    QFETCH(QString, said);
    channeltest::Client client;
    QVERIFY(client.ok);
    QVERIFY(client.bringUp());
    QVERIFY(client.server.sendText(boardSevenMessage("0")));
    QTRY_VERIFY(client.app.channel.hasFreshList());

    // Relay 71 on; relay 72 is off already.
    const std::vector<SceneTarget> targets = {{7, 71, true, {}, {}}, {7, 72, false, {}, {}}};
    auto run = runScene(client.app.ctx, client.app.channel, client.app.store, targets);
    // The answer is given only after the command has arrived. Sent earlier, the list or the close
    // would test the state before the command instead of its confirmation.
    QTRY_COMPARE(client.server.received(kUpdate71On), 1);
    if (answer == QLatin1String("close"))
        client.server.closeConnection();
    else if (answer == QLatin1String("sign out"))
        client.app.ctx.session.signOut();
    else if (answer == QLatin1String("offline"))
        client.server.sendText(boardSevenMessage("0", false));
    else if (answer == QLatin1String("removed"))
        client.server.sendText(boardSevenMessage("0", true, false)
                                   .replace(QStringLiteral("\"Id\":71"), QStringLiteral("\"Id\":79")));
    else if (!answer.isEmpty())
        client.server.sendText(boardSevenMessage(answer == QLatin1String("on") ? "1" : "0"));
    // An empty answer sends nothing, so the "silence" row gets here with only the run's own time
    // limit to end it.
    QVERIFY(waitFor(run, 5000));
    const SceneRunOutcome result = QCoro::waitFor(run);
    QCOMPARE(result.targets[0].outcome, outcome);
    // Holds in each row, even when the channel closes or the session ends: what was settled before
    // the command is not taken back.
    QCOMPARE(result.targets[1].outcome, TargetOutcome::AlreadySo);
    QVERIFY2(result.summary(QStringLiteral("en")).contains(said),
             qPrintable(result.summary(QStringLiteral("en"))));
    QCOMPARE(result.sessionEnded, answer == QLatin1String("sign out"));
    // After a sign-out the outcome is still NotConfirmed, but the line must not say so; it names
    // the end of the session instead.
    QCOMPARE(result.summary(QStringLiteral("en")).contains(QLatin1String("not confirmed")),
             outcome == TargetOutcome::NotConfirmed && !result.sessionEnded);
    // One command, only for the relay that differed.
    QCOMPARE(client.server.received(kUpdate71On), 1);
    // The check above counts the command for relay 71; this one counts commands for any relay, so
    // a needless one for relay 72 would make it 2.
    QCOMPARE(client.server.allTexts().filter(QStringLiteral("updatevalue")).size(), 1);
}

// The client has a list but bringUp is not called, so there is no channel. Relay 72 is off as
// wanted and still ends as ChannelDown: without a channel the stored list is not used to call a
// target in place. The run does not open a connection itself either.
void SceneRunTest::channelDownSendsNothing()
{
    channeltest::Client client;
    QVERIFY(client.ok);
    client.app.setList(boardSeven());
    const std::vector<SceneTarget> targets = {{7, 71, true, {}, {}}, {7, 72, false, {}, {}}};
    auto run = runScene(client.app.ctx, client.app.channel, client.app.store, targets);
    QVERIFY(waitFor(run, 5000));
    const SceneRunOutcome result = QCoro::waitFor(run);
    QVERIFY(result.channelDown);
    QCOMPARE(outcomesOf(result),
             (std::vector<TargetOutcome>{TargetOutcome::ChannelDown, TargetOutcome::ChannelDown}));
    QCOMPARE(result.summary(QStringLiteral("en")),
             QChar(0x200E) + QStringLiteral("0 of 2 switched; no connection to the cloud"));
    QCOMPARE(client.server.connectionCount(), 0);
}

// Here the channel is up but no list has come over it. Going by the stored value, the run would
// send a command for relay 71; it has to stay pending until the cloud's list arrives, which says
// on, and so ends as AlreadySo with nothing sent.
void SceneRunTest::waitsForTheCloudsFirstList()
{
    channeltest::Client client;
    QVERIFY(client.ok);
    // The stored list of an earlier session says relay 71 is off; the cloud's says on.
    client.app.setList(boardSeven());
    QVERIFY(client.bringUp());
    QVERIFY(!client.app.channel.hasFreshList());
    const std::vector<SceneTarget> targets = {{7, 71, true, {}, {}}};
    auto run = runScene(client.app.ctx, client.app.channel, client.app.store, targets);
    QTest::qWait(channeltest::kQuietMs / 4);
    QVERIFY(!run.isReady());
    QVERIFY(client.server.sendText(boardSevenMessage("1")));
    QVERIFY(waitFor(run, 5000));
    QCOMPARE(outcomesOf(QCoro::waitFor(run)), std::vector<TargetOutcome>{TargetOutcome::AlreadySo});
    QCOMPARE(client.server.allTexts().filter(QStringLiteral("updatevalue")).size(), 0);
}

// The include below is needed because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(SceneRunTest)
#include "tst_scenerun.moc"
