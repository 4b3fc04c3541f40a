#include "app/CommandLineRun.h"

#include "core/AppContext.h"
#include "core/Json.h"
#include "devices/RelaySwitch.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <chrono>
#include <type_traits>

namespace {

QString seconds(std::chrono::milliseconds ms)
{
    return QString::number(double(ms.count()) / 1000.0, 'g', 3);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

QString commandErrorDocument(CommandExit code, const QString &message, const boost::json::array &candidates)
{
    boost::json::object document;
    document["error"] = boost::json::string(commandExitKind(code));
    document["exit"] = int(code);
    const QByteArray text = message.toUtf8();
    document["message"] = std::string_view(text.constData(), size_t(text.size()));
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
    connect(&m_ctx.session, &Session::rejected, this,
            [this, ended] { fail(CommandExit::NotSignedIn, ended); });
    connect(&m_ctx.session, &Session::signedOut, this,
            [this, ended] { fail(CommandExit::NotSignedIn, ended); });
    connect(&m_channel, &Channel::deviceListArrived, this, &CommandLineRun::onList);
    connect(&m_channel, &Channel::channelFailed, this, &CommandLineRun::onChannelFailed);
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
            m_stage = Stage::Ended;
            Q_EMIT finished(int(CommandExit::Done));
        } else if (m_request.command == QLatin1String("switch")) {
            runSwitch(boards);
        } else if (m_request.command == QLatin1String("watch")) {
            m_stage = Stage::Watching;
            m_sink.err(QStringLiteral("watching %1 boards; interrupt to end").arg(boards.size()));
            m_watched = std::move(boards);
        } else {
            fail(CommandExit::Failed, QStringLiteral("scenes are not available in this version"));
        }
        return;
    case Stage::Confirming:
        checkConfirmed(boards);
        return;
    case Stage::Watching:
        watchList(std::move(boards));
        return;
    case Stage::Ended:
        return;
    }
}

void CommandLineRun::onChannelFailed()
{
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
    else if (m_stage == Stage::Confirming)
        fail(CommandExit::NotConfirmed, QStringLiteral("sent, but no device list confirmed it within %1 s")
                                            .arg(seconds(m_ctx.timing.switchPending)));
}

void CommandLineRun::runSwitch(const std::vector<CliBoard> &boards)
{
    const QString &boardWanted = m_request.arguments.at(0);
    const QString &relayWanted = m_request.arguments.at(1);
    const QString &state = m_request.arguments.at(2);
    const CliMatch<CliBoard> board = findBoard(boards, boardWanted);
    if (!board.found) {
        if (board.several.empty())
            fail(CommandExit::NotFound, QStringLiteral("no board %1").arg(terminalText(boardWanted)));
        else
            failAmbiguous(
                QStringLiteral("%1 names several boards; give one's id").arg(terminalText(boardWanted)),
                board);
        return;
    }
    const CliMatch<CliRelay> relay = findRelay(*board.found, relayWanted);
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
    if (!board.found->online || !m_channel.socketConnected()) {
        fail(CommandExit::BoardOffline,
             QStringLiteral("%1 is offline").arg(cliName(board.found->id, board.found->name)));
        return;
    }
    m_boardId = board.found->id;
    m_relayId = relay.found->id;
    m_target = state == QLatin1String("toggle") ? !relay.found->on : state == QLatin1String("on");
    if (relay.found->on == m_target) {
        checkConfirmed(boards); // nothing to send: the list already shows it
        return;
    }
    if (!sendRelayCommand(m_channel, relay.found->id, relay.found->key, m_target)) {
        fail(CommandExit::Unreachable, QStringLiteral("the channel to the cloud is down"));
        return;
    }
    m_stage = Stage::Confirming;
    m_deadline.start(m_ctx.timing.switchPending);
}

void CommandLineRun::checkConfirmed(const std::vector<CliBoard> &boards)
{
    for (const CliBoard &b : boards) {
        if (b.id != m_boardId)
            continue;
        for (const CliRelay &r : b.relays) {
            if (r.id != m_relayId || r.on != m_target)
                continue;
            boost::json::object document;
            document["board"] = boardRef(b);
            document["relay"] = relayRef(r);
            document["on"] = r.on;
            m_deadline.stop();
            succeed(
                QStringLiteral("%1: %2: %3").arg(cliName(b.id, b.name), cliName(r.id, r.name), onOff(r.on)),
                document);
            return;
        }
    }
}

void CommandLineRun::watchList(std::vector<CliBoard> boards)
{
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
    m_stage = Stage::Ended;
    Q_EMIT finished(int(CommandExit::Done));
}

template <typename T> void CommandLineRun::failAmbiguous(const QString &message, const CliMatch<T> &match)
{
    QStringList lines;
    boost::json::array candidates;
    for (const T *item : match.several) {
        lines << cliName(item->id, item->name);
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
    if (m_stage == Stage::Ended)
        return;
    m_stage = Stage::Ended;
    m_deadline.stop();
    m_sink.err(QStringLiteral("lumivoke: ") + message);
    for (const QString &line : lines)
        m_sink.err(QStringLiteral("  ") + line);
    if (m_request.json)
        m_sink.out(commandErrorDocument(code, message, candidates));
    Q_EMIT finished(int(code));
}
