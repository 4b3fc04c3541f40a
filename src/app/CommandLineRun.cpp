/*
 * Runs one command on a channel and ends it with finished and an exit code. start() subscribes to
 * the session and the channel and waits for a list from the cloud; onList then answers `status` at
 * once, hands `switch` and `scene` to runTargets as targets, or keeps the boards as the starting
 * point of a `watch`. m_stage ties this together: the callbacks check it, directly or through
 * fail(), so a late list, timeout or sign-out cannot end the run twice. Connect to finished before
 * calling start(), which can emit it right away.
 */
#include "app/CommandLineRun.h"

#include "core/AppContext.h"
#include "core/Json.h"
#include "devices/SceneStore.h"
#include "devices/SearchKey.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <chrono>
#include <QPointer>
#include <type_traits>

namespace {

QString seconds(std::chrono::milliseconds ms)
{
    // Three significant digits without trailing zeros: 15000 ms gives "15" and 1500 ms gives
    // "1.5".
    return QString::number(double(ms.count()) / 1000.0, 'g', 3);
}

const char *targetOutcomeName(TargetOutcome outcome)
{
    // These words are printed, in the JSON "outcome" and in the brackets of a scene's text lines,
    // so renaming one changes what scripts read.
    switch (outcome) {
    case TargetOutcome::Switched:
        return "switched";
    case TargetOutcome::AlreadySo:
        return "alreadySo";
    case TargetOutcome::BoardOffline:
        return "boardOffline";
    case TargetOutcome::NoSuchRelay:
        return "noSuchRelay";
    case TargetOutcome::NotConfirmed:
        return "notConfirmed";
    case TargetOutcome::ChannelDown:
        return "channelDown";
    }
    return "notConfirmed";
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

QString commandErrorDocument(CommandExit code, const QString &message, const boost::json::array &candidates)
{
    boost::json::object document;
    // Both members come from the same code: Usage gives "error":"usage" and "exit":2.
    document["error"] = boost::json::string(commandExitKind(code));
    document["exit"] = int(code);
    const QByteArray text = message.toUtf8();
    document["message"] = std::string_view(text.constData(), size_t(text.size()));
    // Left out when there are none, so a reader has to expect the member to be missing.
    if (!candidates.empty())
        document["candidates"] = candidates;
    return jsonSerialize(document);
}

CommandLineRun::CommandLineRun(AppContext &context, Channel &channel, DeviceListStore &store,
                               CommandRequest request, CommandSink sink, QObject *parent)
    : QObject(parent), m_ctx(context), m_channel(channel), m_store(store), m_request(std::move(request)),
      m_sink(std::move(sink))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &CommandLineRun::onTimeout);
}

void CommandLineRun::start()
{
    if (!m_ctx.session.isSignedIn()) {
        fail(CommandExit::NotSignedIn, QStringLiteral("not signed in: sign in in the Lumivoke window first"));
        return;
    }
    const QString ended = QStringLiteral("the session has ended: sign in again in the Lumivoke window");
    // Either signal ends the run, at whatever stage it is. Should both come, the second finds the
    // stage Ended and fail() ignores it.
    connect(&m_ctx.session, &Session::rejected, this,
            [this, ended] { fail(CommandExit::NotSignedIn, ended); });
    connect(&m_ctx.session, &Session::signedOut, this,
            [this, ended] { fail(CommandExit::NotSignedIn, ended); });
    connect(&m_channel, &Channel::deviceListArrived, this, &CommandLineRun::onList);
    // The cloud's first list on a new channel may repeat the list restored from the disk: then it only
    // makes the list fresh.
    connect(&m_channel, &Channel::hasFreshListChanged, this, [this] {
        if (m_channel.hasFreshList() && m_stage == Stage::WaitingForList)
            onList();
    });
    connect(&m_channel, &Channel::channelFailed, this, &CommandLineRun::onChannelFailed);
    // One deadline covers everything up to the first list, connecting included. onList stops it,
    // so a `watch` may go on without a limit.
    m_deadline.start(m_ctx.timing.commandListWait);
    // The list the channel holds now is the cloud's when it came on the channel that is up.
    if (m_channel.hasFreshList())
        QTimer::singleShot(0, this, [this] {
            if (m_stage == Stage::WaitingForList)
                onList();
        });
}

void CommandLineRun::onList()
{
    std::vector<CliBoard> boards = cliBoards(m_store.list());
    switch (m_stage) {
    case Stage::WaitingForList:
        m_deadline.stop();
        if (m_request.command == QLatin1String("status")) {
            const boost::json::object document = statusDocument(boards);
            if (m_request.json)
                printDocument(document);
            else
                for (const QString &line : statusLines(boards))
                    m_sink.out(line);
            // Set before the signal, so that whatever its handlers set off finds the run already
            // over.
            m_stage = Stage::Ended;
            Q_EMIT finished(int(CommandExit::Done));
        } else if (m_request.command == QLatin1String("switch")) {
            runSwitch(boards);
        } else if (m_request.command == QLatin1String("watch")) {
            // The first list is only the baseline and gives no events. The count goes to standard
            // error, which keeps standard output to the events, also with `--json`.
            m_stage = Stage::Watching;
            m_sink.err(QStringLiteral("watching %1 boards; interrupt to end").arg(boards.size()));
            m_watched = std::move(boards);
        } else {
            // `scene` by elimination: parseCommand lets only the four known names through.
            runNamedScene();
        }
        return;
    case Stage::Running:
        return; // the run reads the lists itself
    case Stage::Watching:
        watchList(std::move(boards));
        return;
    case Stage::Ended:
        return;
    }
}

void CommandLineRun::onChannelFailed()
{
    // A failure ends the run only while it waits for the first list. In Running nothing is done
    // here, as runScene reports a channel that went down in its outcome.
    if (m_stage == Stage::WaitingForList) {
        fail(CommandExit::Unreachable, QStringLiteral("cannot reach the cloud at %1").arg(m_ctx.serverHost));
    } else if (m_stage == Stage::Watching && !m_lost) {
        // The boards' states are unknown until the channel is back; the tick reconnects.
        m_lost = true;
        boost::json::object document;
        document["event"] = "connection";
        document["up"] = false;
        if (m_request.json)
            printDocument(document);
        else
            m_sink.out(QStringLiteral("connection lost: reconnecting"));
    }
}

void CommandLineRun::onTimeout()
{
    if (m_stage == Stage::WaitingForList)
        fail(CommandExit::Unreachable, QStringLiteral("the cloud sent no device list within %1 s")
                                           .arg(seconds(m_ctx.timing.commandListWait)));
}

void CommandLineRun::runSwitch(const std::vector<CliBoard> &boards)
{
    // The three words are there because parseCommand counted them; a request built in another way
    // has to keep to that.
    const QString &boardWanted = m_request.arguments.at(0);
    const QString &relayWanted = m_request.arguments.at(1);
    const QString &state = m_request.arguments.at(2);
    const CliMatch<CliBoard> board = findCliBoard(boards, boardWanted);
    // An ambiguous name is a usage error (exit 2) with the candidates listed, apart from a name
    // that nothing has (exit 4).
    if (!board.found) {
        if (board.several.empty())
            fail(CommandExit::NotFound, QStringLiteral("no board %1").arg(terminalText(boardWanted)));
        else
            failAmbiguous(
                QStringLiteral("%1 names several boards; give one's id").arg(terminalText(boardWanted)),
                board);
        return;
    }
    // Searched on the board found only, so relays of the same name on two boards do not make each
    // other ambiguous.
    const CliMatch<CliRelay> relay = findCliRelay(*board.found, relayWanted);
    if (!relay.found) {
        const QString where = cliName(board.found->id, board.found->name);
        if (relay.several.empty())
            fail(CommandExit::NotFound,
                 QStringLiteral("no relay %1 on %2").arg(terminalText(relayWanted), where));
        else
            failAmbiguous(QStringLiteral("%1 names several relays of %2; give one's id")
                              .arg(terminalText(relayWanted), where),
                          relay);
        return;
    }
    // A single switch is a run of one target: the same sending and confirming as a scene's.
    const bool on = state == QLatin1String("toggle") ? !relay.found->on : state == QLatin1String("on");
    std::vector<SceneTarget> targets{
        SceneTarget{board.found->id, relay.found->id, on, board.found->name, relay.found->name}};
    // No scene name: runTargets uses it only for the `scene` command.
    runTargets(std::move(targets), {});
}

void CommandLineRun::runNamedScene()
{
    // Scenes come from a store in the configuration directory, kept by user name, not from the
    // device list. The list's arrival is only the sign that the command can start.
    SceneStore store(m_ctx.effectiveConfigDir(), m_ctx.session.username());
    const SceneStore::Loaded loaded = store.load();
    if (loaded.status != SceneStore::Status::Ok) {
        fail(CommandExit::Failed, QStringLiteral("the scenes cannot be read (%1)").arg(store.filePath()));
        return;
    }
    const QString &wanted = m_request.arguments.at(0);
    // Goes through them all instead of stopping at the first, so that two scenes of one name are
    // noticed.
    std::vector<const Scene *> found;
    for (const Scene &scene : loaded.scenes) {
        if (scene.name == wanted)
            found.push_back(&scene);
    }
    // Folded names count only when no exact one exists. With "Evening" and "evening" both stored,
    // `evening` finds the second alone, while `EVENING` fits both and is refused.
    if (found.empty()) {
        const QString key = searchKey(wanted);
        for (const Scene &scene : loaded.scenes) {
            if (!key.isEmpty() && searchKey(scene.name) == key)
                found.push_back(&scene);
        }
    }
    if (found.empty()) {
        fail(CommandExit::NotFound, QStringLiteral("no scene %1").arg(terminalText(wanted)));
        return;
    }
    if (found.size() > 1) {
        QStringList names;
        for (const Scene *scene : found)
            names << terminalText(scene->name);
        // The candidates go out as plain lines only: no candidate objects are passed on for the
        // JSON document.
        fail(CommandExit::Usage,
             QStringLiteral("%1 names several scenes; give its name as written").arg(terminalText(wanted)),
             names);
        return;
    }
    // runTargets takes its parameters by value, so they outlive `loaded`, which goes when this
    // method returns at the coroutine's first suspension.
    runTargets(found.front()->targets, found.front()->name);
}

QCoro::Task<> CommandLineRun::runTargets(std::vector<SceneTarget> targets, QString scene)
{
    // The run may be deleted while the coroutine is suspended. The pointer then turns null, and it
    // has to be tested before any member is touched.
    QPointer<CommandLineRun> self(this);
    // Taken before the wait, so that the outcome is reported only if the session that started the
    // run still holds.
    const Session::Guard session = m_ctx.session.guard();
    // Set before the wait: a list that arrives meanwhile would otherwise find WaitingForList in
    // onList and start the command a second time.
    m_stage = Stage::Running;
    m_deadline.stop();
    const SceneRunOutcome outcome = co_await runScene(m_ctx, m_channel, m_store, std::move(targets));
    // Asked for by an end that went away, or ended meanwhile with the session (which said so already).
    if (!self || m_stage != Stage::Running)
        co_return;
    if (!session) {
        fail(CommandExit::NotSignedIn,
             QStringLiteral("the session has ended: sign in again in the Lumivoke window"));
        co_return;
    }
    if (m_request.command == QLatin1String("scene"))
        reportScene(scene, outcome);
    else
        reportSwitch(outcome);
}

void CommandLineRun::reportSwitch(const SceneRunOutcome &outcome)
{
    // front() on an empty vector is undefined, so a run without reports ends as a failure first.
    if (outcome.targets.empty()) {
        fail(CommandExit::Failed, QStringLiteral("nothing was run"));
        return;
    }
    const TargetReport &r = outcome.targets.front();
    const QString board = cliName(r.target.boardId, r.boardName);
    const QString relay = cliName(r.target.relayId, r.relayLabel);
    switch (r.outcome) {
    case TargetOutcome::Switched:
    // A relay that already had the wanted state is a success like one just switched, with the same
    // line and exit code 0. Repeating a `switch ... on` is therefore no error for a script.
    case TargetOutcome::AlreadySo: {
        boost::json::object document;
        // Built only to be passed to boardRef and relayRef, which read the id and the name; the
        // other fields are fillers and are not printed.
        CliBoard b{r.target.boardId, r.boardName, true, {}};
        CliRelay l{r.target.relayId, {}, r.relayLabel, {}, r.target.on};
        document["board"] = boardRef(b);
        document["relay"] = relayRef(l);
        document["on"] = r.target.on;
        succeed(QStringLiteral("%1: %2: %3").arg(board, relay, onOff(r.target.on)), document);
        return;
    }
    case TargetOutcome::BoardOffline:
        fail(CommandExit::BoardOffline, QStringLiteral("%1 is offline").arg(board));
        return;
    case TargetOutcome::NoSuchRelay:
        // runSwitch had found this relay in its list, so this is the run itself no longer finding
        // it.
        fail(CommandExit::NotFound, QStringLiteral("no relay %1 on %2").arg(relay, board));
        return;
    case TargetOutcome::NotConfirmed:
        fail(CommandExit::NotConfirmed, QStringLiteral("sent, but no device list confirmed it within %1 s")
                                            .arg(seconds(m_ctx.timing.switchPending)));
        return;
    case TargetOutcome::ChannelDown:
        fail(CommandExit::Unreachable, QStringLiteral("the channel to the cloud went down"));
        return;
    }
}

void CommandLineRun::reportScene(const QString &scene, const SceneRunOutcome &outcome)
{
    // The first kind of failure in this order is the exit code.
    CommandExit code = CommandExit::Done;
    // Keeps the first kind it is given and does not weigh one against another: the order of the
    // calls below is the ranking.
    const auto worse = [&code](CommandExit kind) {
        if (code == CommandExit::Done)
            code = kind;
    };
    if (outcome.sessionEnded)
        worse(CommandExit::NotSignedIn);
    if (outcome.channelDown)
        worse(CommandExit::Unreachable);
    // The outer loop goes by kind, not by target. With a first target NotConfirmed and a second
    // BoardOffline the exit code is 5, not 7. Switched and AlreadySo are not in the list and leave
    // the code at Done.
    for (TargetOutcome kind : {TargetOutcome::ChannelDown, TargetOutcome::NoSuchRelay,
                               TargetOutcome::BoardOffline, TargetOutcome::NotConfirmed}) {
        for (const TargetReport &r : outcome.targets) {
            if (r.outcome == kind)
                worse(kind == TargetOutcome::ChannelDown    ? CommandExit::Unreachable
                      : kind == TargetOutcome::NoSuchRelay  ? CommandExit::NotFound
                      : kind == TargetOutcome::BoardOffline ? CommandExit::BoardOffline
                                                            : CommandExit::NotConfirmed);
        }
    }
    const QString summary = outcome.summary(QStringLiteral("en"));
    if (m_request.json) {
        boost::json::array targets;
        for (const TargetReport &r : outcome.targets) {
            boost::json::object t;
            // The `false` is a filler that boardRef does not read; it says nothing about the board
            // being offline.
            t["board"] = boardRef(CliBoard{r.target.boardId, r.boardName, false, {}});
            t["relay"] = relayRef(CliRelay{r.target.relayId, {}, r.relayLabel, {}, r.target.on});
            t["on"] = r.target.on;
            t["outcome"] = targetOutcomeName(r.outcome);
            targets.push_back(std::move(t));
        }
        boost::json::object document;
        const QByteArray name = scene.toUtf8();
        const QByteArray line = summary.toUtf8();
        document["scene"] = std::string_view(name.constData(), size_t(name.size()));
        document["summary"] = std::string_view(line.constData(), size_t(line.size()));
        document["targets"] = std::move(targets);
        // A scene that failed in part still prints this document with the outcome of every target,
        // and its code stands here in place of an "error" member.
        document["exit"] = int(code);
        printDocument(document);
    } else {
        m_sink.out(QStringLiteral("%1: %2").arg(terminalText(scene), terminalText(summary)));
        for (const TargetReport &r : outcome.targets)
            m_sink.out(QStringLiteral("  %1: %2: %3 (%4)")
                           .arg(cliName(r.target.boardId, r.boardName),
                                cliName(r.target.relayId, r.relayLabel), onOff(r.target.on),
                                QLatin1String(targetOutcomeName(r.outcome))));
    }
    if (code != CommandExit::Done)
        m_sink.err(QStringLiteral("lumivoke: ") + terminalText(summary));
    // Ends here and not through fail(), which would print an error document after the results.
    m_stage = Stage::Ended;
    Q_EMIT finished(int(code));
}

void CommandLineRun::watchList(std::vector<CliBoard> boards)
{
    // The first list after a drop says that the connection is back before it gives any changes.
    // m_watched still holds the last list from before the drop, so what changed in between is
    // reported now.
    if (m_lost) {
        m_lost = false;
        boost::json::object document;
        document["event"] = "connection";
        document["up"] = true;
        if (m_request.json)
            printDocument(document);
        else
            m_sink.out(QStringLiteral("connection back"));
    }
    // The changes point into `boards`, so it may be moved into m_watched only after the loop.
    for (const CliChange &change : changesBetween(m_watched, boards)) {
        if (m_request.json)
            printDocument(changeDocument(change));
        else
            m_sink.out(changeLine(change));
    }
    m_watched = std::move(boards);
}

void CommandLineRun::printDocument(const boost::json::object &document)
{
    m_sink.out(jsonSerialize(document));
}

void CommandLineRun::succeed(const QString &line, const boost::json::object &document)
{
    if (m_request.json)
        printDocument(document);
    else
        m_sink.out(line);
    // The result is printed and the stage closed before the signal, as its handler may end the
    // event loop.
    m_stage = Stage::Ended;
    Q_EMIT finished(int(CommandExit::Done));
}

template <typename T> void CommandLineRun::failAmbiguous(const QString &message, const CliMatch<T> &match)
{
    QStringList lines;
    // Both forms are collected, because fail() prints the lines to standard error even when the
    // JSON document lists the candidates.
    boost::json::array candidates;
    for (const T *item : match.several) {
        lines << cliName(item->id, item->name);
        // Has to be decided at compile time: boardRef takes only a board and relayRef only a
        // relay, so the branch not taken would not compile. A third type would land in the relay
        // branch.
        if constexpr (std::is_same_v<T, CliBoard>)
            candidates.push_back(boardRef(*item));
        else
            candidates.push_back(relayRef(*item));
    }
    fail(CommandExit::Usage, message, lines, candidates);
}

void CommandLineRun::fail(CommandExit code, const QString &message, const QStringList &lines,
                          const boost::json::array &candidates)
{
    // The first failure wins. Those that follow it, such as a sign-out after a rejected session,
    // print nothing and emit nothing.
    if (m_stage == Stage::Ended)
        return;
    m_stage = Stage::Ended;
    m_deadline.stop();
    m_sink.err(QStringLiteral("lumivoke: ") + message);
    for (const QString &line : lines)
        m_sink.err(QStringLiteral("  ") + line);
    // With `--json` the failure appears twice: as text on standard error and as an object on
    // standard output, where a script reads its results.
    if (m_request.json)
        m_sink.out(commandErrorDocument(code, message, candidates));
    // Comes last, after all output, and nothing of the run is used after it.
    Q_EMIT finished(int(code));
}
