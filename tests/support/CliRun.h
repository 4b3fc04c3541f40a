#pragma once

// The command line as a user runs it, for its end-to-end tests: a configuration folder of its own
// (settings pointing at a sim, and the stored login of a client that signed in there), the lumivoke
// program started with a subcommand in it, and the running program's side played by a client of the
// test's process that serves its local socket. The JSON it prints is checked against the schema with
// python3-jsonschema.

#include "ScriptedWsServer.h"
#include "SimClient.h"
#include "TestApp.h"

#include "account/LoginState.h"
#include "app/LocalControl.h"
#include "core/Json.h"
#include "devices/RelaySwitch.h"

#include <boost/json/object.hpp>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

inline constexpr int kCliWaitMs = 30000;

// Signs a client in with the login screen, and waits for its channel's first list.
inline bool signInWithLogin(TestApp &app, const QString &user, const QString &password)
{
    if (!app.start())
        return false;
    app.state->rebuild();
    app.state->login()->setLoginUsername(user);
    app.state->login()->setLoginPassword(password);
    QSignalSpy login(app.state->login(), &LoginState::loginFinished);
    app.state->login()->doLogin();
    return waitFor(login) && app.state->isLoggedIn() &&
           QTest::qWaitFor([&] { return app.channel.hasFreshList(); }, kCliWaitMs);
}

// A home folder for the command line: XDG_CONFIG_HOME and HOME point here, so its configuration folder
// is <home>/Lumivoke/Lumivoke with a settings.ini for `settings`.
class CliHome
{
public:
    explicit CliHome(const Settings &settings) : m_settings(settings)
    {
        QDir().mkpath(configDir());
        QFile ini(configDir() + QStringLiteral("/settings.ini"));
        m_ready = m_home.isValid() && ini.open(QIODevice::WriteOnly) &&
                  ini.write(QStringLiteral("[cloud]\nhost=%1\ncaCertificates=%2\n")
                                .arg(settings.cloudHost, settings.caCertificates)
                                .toUtf8()) > 0;
    }
    ~CliHome()
    {
        m_server.reset();
        m_client.reset();
    }

    bool ready() const { return m_ready; }
    QString path() const { return m_home.path(); }
    QString configDir() const { return m_home.path() + QStringLiteral("/Lumivoke/Lumivoke"); }

    // A client in this folder signs in as the demo user: the stored login the command line takes.
    bool signIn(const lumivoke::sim::SimServer &sim)
    {
        Q_UNUSED(sim);
        m_client = std::make_unique<TestApp>(m_settings, shortTiming(), configDir());
        return signInWithLogin(*m_client, QStringLiteral("demo"), QStringLiteral("demo-test-pw"));
    }
    // The client ends (its channel closes): the program does not run.
    void endClient()
    {
        m_server.reset();
        m_client.reset();
    }
    TestApp *client() const { return m_client.get(); }
    // A login stored as a sign-in stores it, without a cloud to ask.
    bool storeLogin(const QString &user, const QString &token)
    {
        TestApp app(m_settings, shortTiming(), configDir());
        app.seedPreferences({{QStringLiteral("IsloggedIn"), QStringLiteral("1")},
                             {QStringLiteral("AppUsername"), user},
                             {QStringLiteral("AppToken"), token}});
        return !QTest::currentTestFailed();
    }

    // The client serves the program's local socket, as the running window program does.
    bool startProgram(std::function<void()> raise = {})
    {
        return m_client && startProgram(*m_client, std::move(raise));
    }
    bool startProgram(TestApp &app, std::function<void()> raise = {})
    {
        m_server = std::make_unique<LocalControlServer>(app.ctx, app.channel, app.store, std::move(raise));
        m_served = std::make_unique<QSignalSpy>(m_server.get(), &LocalControlServer::commandReceived);
        return m_server->listen(localControlName(configDir()));
    }
    LocalControlServer *program() const { return m_server.get(); }
    QString socketFile() const { return m_server ? m_server->fullServerName() : QString(); }
    int commandsServed() const { return m_served ? int(m_served->size()) : -1; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path());
        env.insert(QStringLiteral("HOME"), path());
        return env;
    }

private:
    QTemporaryDir m_home;
    Settings m_settings;
    bool m_ready = false;
    std::unique_ptr<TestApp> m_client;
    std::unique_ptr<LocalControlServer> m_server;
    std::unique_ptr<QSignalSpy> m_served;
};

// The lumivoke program started in the home with the arguments (as `user`, through setpriv, when given).
class CliProcess
{
public:
    CliProcess(const CliHome &home, const QStringList &arguments, const QString &user = {})
    {
        m_process.setProcessEnvironment(home.environment());
        if (user.isEmpty()) {
            m_process.setProgram(QStringLiteral(LUMIVOKE_APP_PATH));
            m_process.setArguments(arguments);
        } else {
            m_process.setProgram(QStringLiteral("setpriv"));
            m_process.setArguments(QStringList{QStringLiteral("--reuid=") + user,
                                               QStringLiteral("--regid=nogroup"),
                                               QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                               QStringLiteral(LUMIVOKE_APP_PATH)} +
                                   arguments);
        }
        m_process.start();
    }
    ~CliProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QProcess &process() { return m_process; }
    QString out()
    {
        m_out += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_out);
    }
    QString err()
    {
        m_err += m_process.readAllStandardError();
        return QString::fromUtf8(m_err);
    }
    QStringList outLines() { return out().split(u'\n', Qt::SkipEmptyParts); }
    bool waitForError(const QString &text)
    {
        return QTest::qWaitFor([&] { return err().contains(text) || !running(); }, kCliWaitMs) &&
               err().contains(text);
    }
    bool waitForLines(int lines)
    {
        return QTest::qWaitFor([&] { return outLines().size() >= lines; }, kCliWaitMs);
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

struct CliResult
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    int mostChannels = 0; // the most channels the sim had open at once meanwhile
    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// Runs the program to its end, the test's event loop (the sim, the serving client) running meanwhile.
inline CliResult runCli(const CliHome &home, const QStringList &arguments,
                        const lumivoke::sim::SimServer *sim, const QString &user = {})
{
    CliProcess cli(home, arguments, user);
    CliResult r;
    r.finished = QTest::qWaitFor(
        [&] {
            if (sim)
                r.mostChannels = std::max(r.mostChannels, sim->channelCount());
            return cli.process().state() == QProcess::NotRunning;
        },
        kCliWaitMs);
    r.exitCode = cli.process().exitStatus() == QProcess::NormalExit ? cli.process().exitCode() : -1;
    r.out = cli.out();
    r.err = cli.err();
    return r;
}

// Another client of the sim's demo account, in a folder of its own.
class OtherClient
{
public:
    explicit OtherClient(const Settings &settings) : app(settings) {}
    bool signIn() { return signInWithLogin(app, QStringLiteral("demo"), QStringLiteral("demo-test-pw")); }
    TestApp app;
};

// The running program's side against a scripted cloud instead of the sim: its channel gets `list` (the
// "data" of the device list) on every "getswitches" and nothing else, so a switch is never confirmed.
class ScriptedCloud
{
public:
    ScriptedCloud(CliHome &home, const QString &list) : m_app(Settings{}, shortTiming(), home.configDir())
    {
        if (!m_server.listen())
            return;
        m_server.replies.insert(
            QStringLiteral(R"({"command":"getswitches","data":""})"),
            QStringLiteral(R"({"command":"ongetswitches","data":%1})").arg(list.simplified()));
        m_app.ctx.settings.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
        m_app.ctx.serverHost = m_server.hostAndPort();
        m_app.ctx.session.signIn(QStringLiteral("demo"), QStringLiteral("tok-1234"));
        m_app.channel.connectToServer();
        m_ready = QTest::qWaitFor([this] { return m_app.channel.hasFreshList(); }, kCliWaitMs) &&
                  home.startProgram(m_app);
    }
    bool ready() const { return m_ready; }
    int received(const QString &text) const { return m_server.received(text); }

private:
    ScriptedWsServer m_server;
    TestApp m_app;
    bool m_ready = false;
};

inline bool schemaCheckerReady()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import jsonschema")});
    return python.waitForFinished(kCliWaitMs) && python.exitCode() == 0;
}

// What the schema of the command line's JSON finds wrong with each line as its definition `definition`
// ("status", "switch", "event", "error"); empty when every line holds.
inline QString schemaErrors(const QStringList &lines, const QString &definition)
{
    static const char *check = R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
one = dict(schema)
one.pop("oneOf")
one["$ref"] = "#/$defs/" + sys.argv[2]
validator = jsonschema.Draft202012Validator(one)
both = jsonschema.Draft202012Validator(schema)
problems = []
for n, line in enumerate(sys.stdin.read().splitlines(), 1):
    document = json.loads(line)
    problems += ["line %d: %s" % (n, e.message) for e in validator.iter_errors(document)]
    problems += ["line %d (whole schema): %s" % (n, e.message) for e in both.iter_errors(document)]
print("\n".join(problems))
sys.exit(1 if problems else 0)
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(check),
                  QStringLiteral(LUMIVOKE_SOURCE_DIR "/src/app/CommandLine.schema.json"), definition});
    python.write(lines.join(u'\n').toUtf8() + '\n');
    python.closeWriteChannel();
    if (!python.waitForFinished(kCliWaitMs))
        return QStringLiteral("python3 did not finish");
    const QString said =
        QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
    return python.exitCode() == 0 ? QString() : said;
}

inline boost::json::object jsonObject(const QString &text)
{
    const std::optional<boost::json::value> v = parseJson(text);
    return v && v->is_object() ? v->get_object() : boost::json::object();
}

inline QString jsonString(const boost::json::object &o, std::string_view key)
{
    return jsonStringOr(o, key);
}
