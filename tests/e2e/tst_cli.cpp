// The command line against lumivoke-sim, as a user runs it: the lumivoke program started with a
// subcommand, once with no program running (it signs in with the stored login and opens a channel of its
// own) and once with a running client whose local socket answers it from that client's channel. Its exit
// codes by kind of failure, its JSON against the schema, `watch` following a relay switched by another
// client, the socket refusing another user, and a second start raising the first window.
#include "support/CliRun.h"

#include "app/CommandLineExit.h"
#include "devices/SceneStore.h"

#include <QLocalSocket>
#include <QWindow>

using lumivoke::sim::SimServer;

class CliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void exitCodes_data();
    void exitCodes();
    void scenes_data();
    void scenes();
    void watchFollowsOtherClients_data();
    void watchFollowsOtherClients();
    void refusesAnotherUser_data();
    void refusesAnotherUser();
    void secondStartRaisesTheWindow();
    void theRunningProgramAnswers();
    void aCommandDuringStartWaitsForTheLogin();

private:
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<CliHome> m_home;
};

void CliTest::initTestCase()
{
    QVERIFY2(schemaCheckerReady(), "python3-jsonschema is missing (scripts/setup installs it)");
}

void CliTest::init()
{
    QString error;
    m_sim = startSeededSim(&error);
    QVERIFY2(m_sim, qPrintable(error));
    m_home = std::make_unique<CliHome>(settingsFor(*m_sim));
    QVERIFY(m_home->ready());
}

void CliTest::cleanup()
{
    m_home.reset();
    m_sim.reset();
}

// Each subcommand that succeeds, with the program running (its channel the only one the sim sees) and
// without (the command line's own channel).
void CliTest::commands_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("schema");    // the schema's definition of the JSON printed; empty: text
    QTest::addColumn<QStringList>("lines"); // lines the output holds
    QTest::addColumn<qint64>("relay");      // a relay whose state the sim then has, or 0
    QTest::addColumn<int>("value");

    const QStringList statusLines{
        QStringLiteral("پمپ آب باغچه (12): offline"), QStringLiteral("  پمپ (121): off"),
        QStringLiteral("چراغ پذیرایی (11): online"), QStringLiteral("  لوستر (111): off"),
        QStringLiteral("  دیوارکوب (112): on")};
    const QString statusJson = QStringLiteral(
        R"({"boards":[{"id":11,"name":"چراغ پذیرایی","online":true,"relays":[{"id":111,"name":"لوستر","on":false},)"
        R"({"id":112,"name":"دیوارکوب","on":true},{"id":113,"name":"نور مخفی","on":false}]},)"
        R"({"id":12,"name":"پمپ آب باغچه","online":false,"relays":[{"id":121,"name":"پمپ","on":false},)"
        R"({"id":122,"name":"شیر چمن","on":true},{"id":123,"name":"شیر گلدان","on":false}]}]})");
    for (const bool running : {true, false}) {
        const char *mode = running ? "running" : "not running";
        QTest::addRow("status, %s", mode)
            << running << QStringList{"status"} << QString() << statusLines << qint64(0) << 0;
        QTest::addRow("status --json, %s", mode) << running << QStringList{"status", "--json"} << "status"
                                                 << QStringList{statusJson} << qint64(0) << 0;
        QTest::addRow("switch on by ids, %s", mode)
            << running << QStringList{"switch", "11", "111", "on"} << QString()
            << QStringList{QStringLiteral("چراغ پذیرایی (11): لوستر (111): on")} << qint64(111) << 1;
        // Names as typed on a Latin keyboard's Persian layout: Arabic yeh and kaf for the Persian letters.
        QTest::addRow("toggle by names, %s", mode)
            << running << QStringList{"switch", "چراغ پذيرايي", "ديواركوب", "toggle", "--json"} << "switch"
            << QStringList{QStringLiteral(
                   R"({"board":{"id":11,"name":"چراغ پذیرایی"},"relay":{"id":112,"name":"دیوارکوب"},"on":false})")}
            << qint64(112) << 0;
        QTest::addRow("off when it is off already, %s", mode)
            << running << QStringList{"switch", "11", "نور مخفی", "off"} << QString()
            << QStringList{QStringLiteral("چراغ پذیرایی (11): نور مخفی (113): off")} << qint64(113) << 0;
    }
}

void CliTest::commands()
{
    QFETCH(bool, running);
    QFETCH(QStringList, arguments);
    QFETCH(QString, schema);
    QFETCH(QStringList, lines);
    QFETCH(qint64, relay);
    QFETCH(int, value);

    QVERIFY(m_home->signIn(*m_sim));
    if (running)
        QVERIFY(m_home->startProgram());
    else
        m_home->endClient();

    const CliResult r = runCli(*m_home, arguments, m_sim.get());
    QVERIFY2(r.finished, qPrintable(r.err));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList out = r.outLines();
    for (const QString &line : lines)
        QVERIFY2(out.contains(line), qPrintable(r.out));
    if (!schema.isEmpty())
        QCOMPARE(schemaErrors(out, schema), QString());
    // Running, the program's channel served it; else the command line opened one of its own.
    QCOMPARE(r.mostChannels, 1);
    if (relay)
        QCOMPARE(m_sim->relayValue(relay), std::optional<int>(value));
}

// The exit-code table, one row per kind, with --json: the code, the message on standard error, and the
// error document on standard output.
void CliTest::exitCodes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // what standard error says

    auto row = [](const char *name, const char *setup, QStringList arguments, CommandExit code,
                  const char *message) {
        arguments << QStringLiteral("--json");
        QTest::newRow(name) << setup << arguments << int(code) << QString::fromUtf8(message);
    };
    row("unknown command", "not running", {"frobnicate"}, CommandExit::Usage, "unknown command frobnicate");
    row("unknown option", "running", {"status", "--verbose"}, CommandExit::Usage, "unknown option --verbose");
    row("switch without its state", "running", {"switch", "11", "111"}, CommandExit::Usage,
        "usage: lumivoke switch BOARD RELAY on|off|toggle");
    row("a state that is none", "not running", {"switch", "11", "111", "dim"}, CommandExit::Usage,
        "the state is on, off or toggle, not dim");
    row("a name two boards have", "scripted cloud", {"switch", "lamp", "1", "on"}, CommandExit::Usage,
        "lamp names several boards; give one's id\n  Lamp (41)\n  LAMP (42)");
    row("nobody signed in", "signed out", {"status"}, CommandExit::NotSignedIn, "not signed in");
    row("a stored login the cloud refuses", "refused token", {"status"}, CommandExit::NotSignedIn,
        "the session has ended");
    row("no such board", "running", {"switch", "Garage", "1", "on"}, CommandExit::NotFound,
        "no board Garage");
    row("no such relay", "not running", {"switch", "11", "999", "on"}, CommandExit::NotFound,
        "no relay 999 on چراغ پذیرایی (11)");
    row("no such scene", "not running", {"scene", "Morning"}, CommandExit::NotFound, "no scene Morning");
    row("board offline, running", "running", {"switch", "12", "121", "on"}, CommandExit::BoardOffline,
        "پمپ آب باغچه (12) is offline");
    row("board offline, not running", "not running", {"switch", "پمپ آب باغچه", "پمپ", "toggle"},
        CommandExit::BoardOffline, "پمپ آب باغچه (12) is offline");
    row("cloud unreachable", "cloud down", {"status"}, CommandExit::Unreachable, "cannot reach the cloud");
    row("sent, not confirmed", "scripted cloud", {"switch", "43", "lamp", "on"}, CommandExit::NotConfirmed,
        "sent, but no device list confirmed it");
}

void CliTest::exitCodes()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    std::unique_ptr<ScriptedCloud> scripted;
    if (setup == QLatin1String("running")) {
        QVERIFY(m_home->signIn(*m_sim));
        QVERIFY(m_home->startProgram());
    } else if (setup == QLatin1String("not running")) {
        QVERIFY(m_home->signIn(*m_sim));
        m_home->endClient();
    } else if (setup == QLatin1String("refused token")) {
        QVERIFY(m_home->storeLogin(QStringLiteral("demo"), QString(64, QLatin1Char('a'))));
    } else if (setup == QLatin1String("cloud down")) {
        QVERIFY(m_home->signIn(*m_sim));
        m_home->endClient();
        QVERIFY(m_sim->setRefusing(true));
    } else if (setup == QLatin1String("scripted cloud")) {
        // Two boards whose names fold to the same key, and a board that never confirms a switch.
        scripted = std::make_unique<ScriptedCloud>(*m_home, QStringLiteral(R"([
            {"Id":1,"Key":"k1","Name":"a","Description":"lamp","Value":0,"DeviceId":41,"Device.Id":41,
             "Device.Key":"b41","Device.Name":"Lamp","Device.Chip":"c","Device.Mac":"m","Device.Connected":1},
            {"Id":2,"Key":"k2","Name":"a","Description":"lamp","Value":0,"DeviceId":42,"Device.Id":42,
             "Device.Key":"b42","Device.Name":"LAMP","Device.Chip":"c","Device.Mac":"m","Device.Connected":1},
            {"Id":3,"Key":"k3","Name":"a","Description":"lamp","Value":0,"DeviceId":43,"Device.Id":43,
             "Device.Key":"b43","Device.Name":"Porch","Device.Chip":"c","Device.Mac":"m","Device.Connected":1}])"));
        QVERIFY(scripted->ready());
    }

    const CliResult r = runCli(*m_home, arguments, m_sim.get());
    QVERIFY2(r.finished, qPrintable(r.err));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    const QStringList out = r.outLines();
    QCOMPARE(out.size(), 1);
    QCOMPARE(schemaErrors(out, QStringLiteral("error")), QString());
    const boost::json::object document = jsonObject(out.constFirst());
    QCOMPARE(document.at("exit").as_int64(), exitCode);
    QCOMPARE(jsonString(document, "error"),
             QString::fromLatin1(commandExitKind(CommandExit(exitCode)).data(),
                                 qsizetype(commandExitKind(CommandExit(exitCode)).size())));
    // Nothing was switched by a command that failed.
    for (const qint64 relay : {111, 121})
        QCOMPARE(m_sim->relayValue(relay), std::optional<int>(0));
    if (scripted && exitCode == int(CommandExit::NotConfirmed))
        QCOMPARE(scripted->received(
                     QStringLiteral(R"({"command":"updatevalue","data":{"Id":3,"Key":"k3","Value":true}})")),
                 1);
}

void CliTest::scenes_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("scene");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outcomes"); // of each target, in the scene's order
    QTest::addColumn<QString>("message");      // what standard error says; empty: nothing
    for (const bool running : {true, false}) {
        const char *mode = running ? "running" : "not running";
        QTest::addRow("all switched or so already, %s", mode)
            << running << "Night" << 0 << QStringList{"switched", "switched", "alreadySo"} << QString();
        QTest::addRow("one board offline, %s", mode)
            << running << "Garden" << int(CommandExit::BoardOffline)
            << QStringList{"boardOffline", "switched"} << QStringLiteral("1 of 2 switched");
    }
}

// A scene of the account, by its name: the relays whose state differs are switched, an offline board's
// are not, and the outcome of each is in the JSON the schema takes.
void CliTest::scenes()
{
    QFETCH(bool, running);
    QFETCH(QString, scene);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, message);

    QVERIFY(m_home->signIn(*m_sim));
    SceneStore scenes(m_home->configDir(), QStringLiteral("demo"));
    QVERIFY(scenes.save({Scene{QStringLiteral("Night"),
                               {SceneTarget{11, 111, true, {}, {}}, SceneTarget{11, 112, false, {}, {}},
                                SceneTarget{11, 113, false, {}, {}}}},
                         Scene{QStringLiteral("Garden"),
                               {SceneTarget{12, 121, true, {}, {}}, SceneTarget{11, 111, true, {}, {}}}}}));
    if (running)
        QVERIFY(m_home->startProgram());
    else
        m_home->endClient();

    const CliResult r = runCli(*m_home, {"scene", scene, "--json"}, m_sim.get());
    QVERIFY2(r.finished, qPrintable(r.err));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(message.isEmpty() ? r.err.isEmpty() : r.err.contains(message), qPrintable(r.err));
    const QStringList out = r.outLines();
    QCOMPARE(out.size(), 1);
    QCOMPARE(schemaErrors(out, QStringLiteral("scene")), QString());
    const boost::json::object document = jsonObject(out.constFirst());
    QStringList told;
    for (const boost::json::value &target : document.at("targets").as_array())
        told << jsonString(target.as_object(), "outcome");
    QCOMPARE(told, outcomes);
    QCOMPARE(document.at("exit").as_int64(), exitCode);
    QCOMPARE(m_sim->relayValue(111), std::optional<int>(1));
    QCOMPARE(m_sim->relayValue(121), std::optional<int>(0));
    QCOMPARE(r.mostChannels, 1);
}

void CliTest::watchFollowsOtherClients_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("running") << true;
    QTest::newRow("not running") << false;
}

// A relay switched by another client of the account and a board coming online reach `watch` as one line
// each, in JSON that the schema takes.
void CliTest::watchFollowsOtherClients()
{
    QFETCH(bool, running);
    QVERIFY(m_home->signIn(*m_sim));
    if (running)
        QVERIFY(m_home->startProgram());
    else
        m_home->endClient();
    CliProcess watch(*m_home, {QStringLiteral("watch"), QStringLiteral("--json")});
    QVERIFY2(watch.waitForError(QStringLiteral("watching 2 boards")), qPrintable(watch.err()));

    OtherClient other(settingsFor(*m_sim));
    QVERIFY(other.signIn());
    QVERIFY(sendRelayCommand(other.app.channel, 113, QStringLiteral("relay-key-113"), true));
    QVERIFY(watch.waitForLines(1));
    QVERIFY(m_sim->setDeviceOnline(12, true));
    QVERIFY(watch.waitForLines(2));

    const QStringList lines = watch.outLines();
    QCOMPARE(lines,
             (QStringList{
                 QStringLiteral(R"({"event":"relay","board":{"id":11,"name":"چراغ پذیرایی"},)"
                                R"("relay":{"id":113,"name":"نور مخفی"},"on":true})"),
                 QStringLiteral(R"({"event":"board","board":{"id":12,"name":"پمپ آب باغچه"},"online":true})"),
             }));
    QCOMPARE(schemaErrors(lines, QStringLiteral("event")), QString());
    QVERIFY(watch.running()); // until interrupted
}

void CliTest::refusesAnotherUser_data()
{
    QTest::addColumn<bool>("openToAll");
    QTest::newRow("the socket is the user's only") << false;
    // Should its file be opened to everyone, the program still refuses a peer of another user.
    QTest::newRow("the socket's file opened to all") << true;
}

// Another user's command line (tests run as root: it runs as nobody) cannot reach the program: it is
// refused and the program does nothing; the same command as the program's own user is served.
void CliTest::refusesAnotherUser()
{
    QFETCH(bool, openToAll);
    QVERIFY(m_home->signIn(*m_sim));
    QVERIFY(m_home->startProgram());
    if (openToAll)
        QVERIFY(QFile::setPermissions(m_home->socketFile(), QFileDevice::Permissions(0x7777)));
    QSignalSpy refusedPeers(m_home->program(), &LocalControlServer::refusedPeer);

    const CliResult refused =
        runCli(*m_home, {"switch", "11", "111", "on"}, m_sim.get(), QStringLiteral("nobody"));
    QVERIFY2(refused.finished, qPrintable(refused.err));
    QCOMPARE(refused.exitCode, int(CommandExit::NotSignedIn));
    QVERIFY2(refused.err.contains(QLatin1String("does not take commands from this user")),
             qPrintable(refused.err));
    QCOMPARE(refused.out, QString());
    QCOMPARE(m_sim->relayValue(111), std::optional<int>(0));
    QCOMPARE(m_home->commandsServed(), 0);
    QCOMPARE(refusedPeers.size(), openToAll ? 1 : 0);

    const CliResult own = runCli(*m_home, {"switch", "11", "111", "on"}, m_sim.get());
    QCOMPARE(own.exitCode, 0);
    QCOMPARE(m_sim->relayValue(111), std::optional<int>(1));
    QCOMPARE(m_home->commandsServed(), 1);
}

// A second start of the window program finds the first through its socket: the first window is shown
// and raised, the second start ends at once with 0, and the sim sees no second channel.
void CliTest::secondStartRaisesTheWindow()
{
    QVERIFY(m_home->signIn(*m_sim));
    QWindow window;
    QVERIFY(m_home->startProgram([&window] {
        window.show();
        window.raise();
        window.requestActivate();
    }));
    QVERIFY(!window.isVisible());

    const CliResult second = runCli(*m_home, {}, m_sim.get());
    QVERIFY2(second.finished, qPrintable(second.err));
    QCOMPARE(second.exitCode, 0);
    QVERIFY(window.isVisible());
    QCOMPARE(second.mostChannels, 1);
    QCOMPARE(m_sim->channelCount(), 1);
}

// The window program itself, started as a user starts it, serves the command line from its channel, and a
// second start leaves it the only one.
void CliTest::theRunningProgramAnswers()
{
    QVERIFY(m_home->signIn(*m_sim));
    m_home->endClient();
    QVERIFY(QTest::qWaitFor([this] { return m_sim->channelCount() == 0; }, kCliWaitMs));
    CliProcess program(*m_home, {});
    const QString name = localControlName(m_home->configDir());
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     QLocalSocket probe;
                     probe.connectToServer(name);
                     return probe.waitForConnected(100) || !program.running();
                 },
                 kCliWaitMs) &&
                 program.running(),
             qPrintable(program.err()));
    QVERIFY(QTest::qWaitFor([this] { return m_sim->channelCount() == 1; }, kCliWaitMs));

    const CliResult status = runCli(*m_home, {"status"}, m_sim.get());
    QCOMPARE(status.exitCode, 0);
    QVERIFY2(status.outLines().contains(QStringLiteral("چراغ پذیرایی (11): online")), qPrintable(status.out));
    const CliResult second = runCli(*m_home, {}, m_sim.get());
    QCOMPARE(second.exitCode, 0);
    QVERIFY(program.running());
    QCOMPARE(status.mostChannels, 1);
    QCOMPARE(second.mostChannels, 1);
}

// A command that reaches the program while it is still reading its stored login is answered once the
// login is there, not told that nobody is signed in.
void CliTest::aCommandDuringStartWaitsForTheLogin()
{
    auto starting = std::make_unique<TestApp>(settingsFor(*m_sim), shortTiming(), m_home->configDir());
    QVERIFY(m_home->startProgram(*starting));
    m_home->program()->setReady(false);
    CliProcess status(*m_home, {"status"});
    QVERIFY(!QTest::qWaitFor([&] { return !status.running(); }, 500));

    QVERIFY(signInWithLogin(*starting, QStringLiteral("demo"), QStringLiteral("demo-test-pw")));
    m_home->program()->setReady(true);
    QVERIFY(QTest::qWaitFor([&] { return !status.running(); }, kCliWaitMs));
    QVERIFY2(status.process().exitCode() == 0, qPrintable(status.err()));
    QVERIFY2(status.outLines().contains(QStringLiteral("چراغ پذیرایی (11): online")),
             qPrintable(status.out()));
    m_home->endClient();
}

QTEST_MAIN(CliTest)
#include "tst_cli.moc"
