/*
 * Carries the process's arguments to an exit code. parseCommand checks them before anything
 * connects, so a usage error is answered locally. A valid command goes to the running program
 * through askRunning; on NotRunning, runStandalone builds a context, a channel and a
 * CommandLineRun in this process and turns the event loop until the run finishes.
 * answerWithoutWindow has to be called before another application object exists, because
 * runCommandLine creates its own QCoreApplication. Both ways of running a command print through
 * kConsole, results to standard output and messages to standard error.
 */
#include "app/CommandLine.h"

#include "app/LocalControl.h"
#include "core/AppContext.h"
#include "core/Json.h"
#include "core/Preferences.h"
#include "core/Settings.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdio>
#include <cstring>
#include <QCoreApplication>
#include <QCoroTask>
#include <QLoggingCategory>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

void writeLine(std::FILE *to, const QString &text)
{
    const QByteArray utf8 = text.toUtf8() + '\n';
    // Written by length, so a zero character inside the text does not cut the line short. The
    // flush matters when the output is a pipe: without it the lines of a long `watch` would sit in
    // the buffer.
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), to);
    std::fflush(to);
}

const CommandSink kConsole{[](const QString &text) { writeLine(stdout, text); },
                           [](const QString &text) { writeLine(stderr, text); }};

// How many words each subcommand takes after its name, and what they are called in a usage message.
struct Subcommand
{
    const char *name;
    // An exact count, not a minimum: parseCommand refuses fewer words and more. `--json` is taken
    // out before the count.
    int words;
    const char *usage;
};
// A command added here also needs its own branch in CommandLineRun::onList, whose last `else`
// takes whatever is left for a scene.
constexpr Subcommand kSubcommands[] = {
    {"status", 0, "lumivoke status [--json]"},
    {"switch", 3, "lumivoke switch BOARD RELAY on|off|toggle [--json]"},
    {"scene", 1, "lumivoke scene NAME [--json]"},
    {"watch", 0, "lumivoke watch [--json]"},
};

// The standalone run: the stored login, a channel of this process, and the command on its first list.
int runStandalone(const CommandRequest &request)
{
    AppContext context(Settings::load());
    // The context gets only the raw pointer; this local keeps the ownership. It is set before the
    // preferences load, which is given the same protector.
    const std::unique_ptr<TokenProtector> protector = TokenProtector::createDefault(Settings::configDir());
    context.tokenProtector = protector.get();
    // Blocks in a nested event loop until the load is done, so the QCoreApplication of
    // runCommandLine has to exist by now.
    std::unique_ptr<Preferences> store =
        QCoro::waitFor(Preferences::load(context.effectiveConfigDir(), context.tokenProtector));
    if (!store) {
        kConsole.err(QStringLiteral("lumivoke: the preferences cannot be read"));
        return int(CommandExit::Failed);
    }
    context.setPrefs(std::move(store));
    // A stored login as the window's start takes it: signed in, with a token that could be opened.
    const QString token = context.prefGet(QStringLiteral("AppToken")).value_or(QString());
    // With either value missing the session stays signed out, and run.start() below ends the run
    // with NotSignedIn.
    if (context.prefGet(QStringLiteral("IsloggedIn")) == QStringLiteral("1") && !token.isEmpty())
        context.session.signIn(context.prefGet(QStringLiteral("AppUsername")).value_or(QString()), token);

    DeviceListStore list;
    Channel channel(context, list);
    if (context.session.isSignedIn()) {
        channel.connectToServer();
        // A watch keeps the channel alive and comes back after a drop, as the window does.
        if (request.command == QLatin1String("watch"))
            channel.initializeService();
    }
    // Declared last, so destroyed first: the run holds references to the context, the channel and
    // the list.
    CommandLineRun run(context, channel, list, request, kConsole);
    // Queued because start() can emit finished at once, for instance when nobody is signed in. An
    // exit() before exec() has no effect, so a direct call would leave the loop running for good.
    QObject::connect(&run, &CommandLineRun::finished, qApp, &QCoreApplication::exit, Qt::QueuedConnection);
    run.start();
    return QCoreApplication::exec();
}

} // namespace

ParsedCommand parseCommand(const QStringList &arguments)
{
    ParsedCommand parsed;
    CommandRequest request;
    QStringList words;
    // A lone `-` counts as a word. Anything longer that begins with a dash and is not `--json` is
    // refused as an option, so `-5` never reaches the lookup of names and ids.
    for (const QString &a : arguments) {
        if (a == QLatin1String("--json"))
            request.json = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return {std::nullopt,
                    QStringLiteral("unknown option %1 (see lumivoke --help)").arg(terminalText(a))};
        else
            words << a;
    }
    if (words.isEmpty())
        return {std::nullopt, QStringLiteral("no command given (see lumivoke --help)")};
    request.command = words.takeFirst();
    const Subcommand *found = nullptr;
    for (const Subcommand &s : kSubcommands) {
        if (request.command == QLatin1String(s.name))
            found = &s;
    }
    if (!found)
        return {
            std::nullopt,
            QStringLiteral("unknown command %1 (see lumivoke --help)").arg(terminalText(request.command))};
    // `switch 12 3` leaves two words against the three asked for and gets the usage line of
    // `switch`.
    if (words.size() != found->words)
        return {std::nullopt, QStringLiteral("usage: %1").arg(QLatin1String(found->usage))};
    // Checked here so that CommandLineRun::runSwitch can take a state that is neither `toggle` nor
    // `on` for `off`. The comparison minds case: `ON` is refused.
    if (request.command == QLatin1String("switch")) {
        const QString &state = words.at(2);
        if (state != QLatin1String("on") && state != QLatin1String("off") && state != QLatin1String("toggle"))
            return {std::nullopt,
                    QStringLiteral("the state is on, off or toggle, not %1").arg(terminalText(state))};
    }
    // The subcommand is already taken off: `switch 12 3 on` leaves 12, 3 and on at the indexes 0,
    // 1 and 2, where runSwitch reads them.
    request.arguments = words;
    parsed.request = std::move(request);
    return parsed;
}

bool isCommandLine(int argc, char *argv[])
{
    // An empty first argument counts as a word, since its first character is the closing zero;
    // parseCommand then refuses it as an unknown command.
    return argc > 1 && argv[1][0] != '-';
}

QString helpText()
{
    QStringList lines{
        QStringLiteral("Usage: lumivoke [--version | --help]"),
        QStringLiteral("       lumivoke COMMAND [--json]"),
        QString(),
        QStringLiteral("Without a command, opens the Lumivoke window (or raises the one already open)."),
        QString(),
        QStringLiteral("A command asks the running program, or signs in with the stored login when"),
        QStringLiteral("none runs; neither needs a display."),
        QStringLiteral("  status                 the boards, online or offline, and their relays"),
        QStringLiteral("  switch BOARD RELAY on|off|toggle"),
        QStringLiteral("                         switches a relay and waits for a device list that"),
        QStringLiteral("                         confirms it"),
        QStringLiteral("  scene NAME             runs one of the account's scenes"),
        QStringLiteral("  watch                  a line for every board going online or offline and"),
        QStringLiteral("                         every relay switched on or off, until interrupted"),
        QString(),
        QStringLiteral("A board or a relay is named by its id or its name; a name that several have"),
        QStringLiteral("is refused, with the candidates listed."),
        QString(),
        QStringLiteral("Options:"),
        QStringLiteral("  --json      one JSON document (status, switch, scene) or one JSON object"),
        QStringLiteral("              per line (watch) on standard output; a failure as an object"),
        QStringLiteral("              with \"error\", \"exit\" and \"message\""),
        QStringLiteral("  --version   prints the version"),
        QStringLiteral("  --help      prints this text"),
        QString(),
        QStringLiteral("Exit codes:"),
    };
    // Built from the table the exit codes come from, so the help follows a change there. A
    // string_view need not end in a zero, hence the explicit size.
    for (const CommandExitRow &row : kCommandExits)
        lines << QStringLiteral("  %1  %2")
                     .arg(int(row.code))
                     .arg(QString::fromUtf8(row.meaning.data(), qsizetype(row.meaning.size())));
    return lines.join(QLatin1Char('\n'));
}

int runCommandLine(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // writeLine puts out UTF-8 bytes; under another console code page names outside ASCII would
    // come out garbled.
    SetConsoleOutputCP(CP_UTF8);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumivoke"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumivoke"));
    // The standard error is the user's: what the channel and the store say to the program's log stays out
    // of it (Qt's logging rules in the environment still apply).
    QLoggingCategory::setFilterRules(QStringLiteral("lumivoke.*.info=false\nlumivoke.*.debug=false"));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const ParsedCommand parsed = parseCommand(arguments);
    if (!parsed.request) {
        kConsole.err(QStringLiteral("lumivoke: ") + parsed.error);
        // Looks at the raw arguments, because a failed parse leaves no request whose `json` could
        // be asked. The message goes to standard error in either case.
        if (arguments.contains(QStringLiteral("--json")))
            kConsole.out(commandErrorDocument(CommandExit::Usage, parsed.error));
        return int(CommandExit::Usage);
    }

    // The words are sent as typed, not the parsed request: `status --json` becomes
    // {"arguments":["status","--json"]}.
    boost::json::array words;
    for (const QString &a : std::as_const(arguments)) {
        const QByteArray utf8 = a.toUtf8();
        words.emplace_back(std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    boost::json::object request;
    request["arguments"] = std::move(words);
    int code = int(CommandExit::Failed);
    switch (askRunning(localControlName(Settings::configDir()), jsonSerialize(request).toUtf8(), kConsole,
                       &code)) {
    case AskOutcome::Answered:
        return code;
    // A refusal ends here and does not fall back to a standalone run; NotRunning is the one
    // outcome that goes on to it.
    case AskOutcome::Refused:
        kConsole.err(
            QStringLiteral("lumivoke: the Lumivoke program that runs here does not take commands from "
                           "this user"));
        return int(CommandExit::NotSignedIn);
    case AskOutcome::NotRunning:
        break;
    }
    return runStandalone(*parsed.request);
}

std::optional<int> answerWithoutWindow(int argc, char *argv[])
{
    // Comes before the options, so `lumivoke status --version` is a command line and is refused
    // for an unknown option instead of printing the version.
    if (isCommandLine(argc, argv))
        return runCommandLine(argc, argv);
    // The first of the two options found decides. Others are passed over and left to the window
    // program.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Lumivoke %s\n", LUMIVOKE_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s\n", helpText().toUtf8().constData());
            return 0;
        }
    }
    return std::nullopt;
}
