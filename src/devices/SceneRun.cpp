/*
 * Brings a set of relays to the states asked for and reports, relay by relay, what came of it.
 * runScene is a coroutine with two waits on one timer: the first for a list fresh from the cloud,
 * the second for the lists that confirm the commands sent in between. A target starts as
 * NotConfirmed and gets another outcome where one is decided, with findRelay reading the list both
 * before the sending and after a wake. The session and the channel may go away while the run is
 * suspended, so both are tested after a wait before the run goes on. summary() then turns the
 * reports into one line: the count first, then the problems.
 */
#include "devices/SceneRun.h"

#include "core/AppContext.h"
#include "core/AppDictionary.h"
#include "core/DisplayText.h"
#include "devices/RelaySwitch.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

// Problems named one by one in a summary at most; the rest are counted.
constexpr int kMaxNamedProblems = 3;

// The sentence with each placeholder ("{relay}", ...) replaced by its isolated name, in one pass from the
// start, so that a name holding a placeholder stays as it is.
QString filledWithNames(const QString &sentence,
                        std::initializer_list<std::pair<QLatin1String, QString>> names)
{
    QString out;
    out.reserve(sentence.size());
    // Only the sentence is scanned, not what was put into `out`. With "{relay}, {board}" and a
    // relay named "{board}", the first match copies that name and moves i on by the 7 characters
    // of "{relay}"; the board's name then replaces just the sentence's own "{board}".
    for (qsizetype i = 0; i < sentence.size();) {
        bool replaced = false;
        for (const auto &[placeholder, name] : names) {
            if (QStringView(sentence).mid(i).startsWith(placeholder)) {
                out += isolated(name);
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += sentence.at(i++);
    }
    return out;
}

} // namespace

std::optional<RelayNow> findRelay(const DeviceList &list, qint64 boardId, qint64 relayId)
{
    std::optional<RelayNow> found;
    bool boardOnline = false;
    QString boardName;
    bool boardSeen = false;
    for (const ListEntryRef entry : list) {
        // The board's own members are read from its first entry, as its summary is.
        if (!boardSeen && entry.int64(ListField::BoardId) == boardId) {
            boardSeen = true;
            boardOnline = entry.int64(ListField::Connected) == 1;
            boardName = entry.text(ListField::BoardName);
        }
        // The board's members and the relay may come from different entries, in either order, so
        // the loop goes on until it has both.
        if (found || entry.int64(ListField::DeviceId) != boardId || entry.int64(ListField::Id) != relayId)
            continue;
        // An entry that gives no switch row leaves `found` empty, and a later entry with the same
        // ids can still match.
        if (const std::optional<SwitchRow> row = readSwitchRow(entry))
            found = RelayNow{row->key, row->on, false, {}, row->description};
        if (found && boardSeen)
            break;
    }
    // The board's members are filled in after the loop because its entry may follow the relay's. A
    // board that was not seen counts as offline.
    if (found) {
        found->boardOnline = boardOnline;
        found->boardName = boardName;
    }
    return found;
}

int SceneRunOutcome::inPlace() const
{
    return int(std::count_if(targets.begin(), targets.end(), [](const TargetReport &r) {
        return r.outcome == TargetOutcome::Switched || r.outcome == TargetOutcome::AlreadySo;
    }));
}

QString SceneRunOutcome::summary(const QString &language) const
{
    const auto text = [&language](const char *key) {
        return AppDictionary::get(QString::fromLatin1(key), language);
    };
    QStringList problems;
    // A lost channel usually hits many relays at once, so it is told once for the whole run. An
    // offline board is likewise told once, however many of its relays the scene holds.
    bool channelTold = false;
    QSet<qint64> offlineTold;
    if (sessionEnded)
        problems << text(QT_TRID_NOOP("sceneSessionEnded"));
    if (channelDown) {
        problems << text(QT_TRID_NOOP("sceneChannelDown"));
        channelTold = true;
    }
    for (const TargetReport &r : targets) {
        switch (r.outcome) {
        case TargetOutcome::Switched:
        case TargetOutcome::AlreadySo:
            break;
        case TargetOutcome::BoardOffline:
            if (!offlineTold.contains(r.target.boardId)) {
                offlineTold.insert(r.target.boardId);
                problems << filledWithNames(text(QT_TRID_NOOP("sceneBoardOffline")),
                                            {{QLatin1String("{name}"), boundedForDisplay(r.boardName, 80)}});
            }
            break;
        case TargetOutcome::NoSuchRelay:
            problems << filledWithNames(text(QT_TRID_NOOP("sceneRelayGone")),
                                        {{QLatin1String("{relay}"), boundedForDisplay(r.relayLabel, 80)},
                                         {QLatin1String("{board}"), boundedForDisplay(r.boardName, 80)}});
            break;
        case TargetOutcome::NotConfirmed:
            if (sessionEnded)
                break; // what followed the end of the session is not known, nor asked
            problems << filledWithNames(text(QT_TRID_NOOP("sceneNotConfirmed")),
                                        {{QLatin1String("{relay}"), boundedForDisplay(r.relayLabel, 80)},
                                         {QLatin1String("{board}"), boundedForDisplay(r.boardName, 80)}});
            break;
        case TargetOutcome::ChannelDown:
            if (!channelTold)
                problems << text(QT_TRID_NOOP("sceneChannelDown"));
            channelTold = true;
            break;
        }
    }
    // Four problems are all named, as a line saying "one more" would take the place of the fourth.
    // With five, the first three are named and the last line counts 2, so that count is at least
    // 2. It must be taken before the list is cut.
    if (problems.size() > kMaxNamedProblems + 1) {
        const qsizetype more = problems.size() - kMaxNamedProblems;
        problems.resize(kMaxNamedProblems);
        problems << text(QT_TRID_NOOP("sceneMoreProblems"))
                        .replace(QLatin1String("{count}"), QString::number(more));
    }
    QString line = text(QT_TRID_NOOP("sceneSwitchedCount"))
                       .replace(QLatin1String("{done}"), QString::number(inPlace()))
                       .replace(QLatin1String("{count}"), QString::number(total()));
    // Any language other than "en" gets the Arabic semicolon.
    const QString separator = language == QLatin1String("en") ? QStringLiteral("; ") : QStringLiteral("؛ ");
    for (const QString &p : std::as_const(problems))
        line += separator + p;
    return inLanguageDirection(line, language);
}

QCoro::Task<SceneRunOutcome> runScene(AppContext &context, Channel &channel, const DeviceListStore &store,
                                      std::vector<SceneTarget> targets)
{
    SceneRunOutcome outcome;
    outcome.targets.reserve(targets.size());
    // The scene's own names stand in the report until the list gives newer ones, so a relay that
    // is gone can still be named.
    for (SceneTarget &t : targets)
        outcome.targets.push_back(TargetReport{t, TargetOutcome::NotConfirmed, t.boardName, t.relayLabel});
    // A channel that is down at the start ends the run at once; there is no wait for it to come
    // back.
    if (!channel.socketConnected()) {
        for (TargetReport &r : outcome.targets)
            r.outcome = TargetOutcome::ChannelDown;
        outcome.channelDown = true;
        co_return outcome;
    }

    const Session::Guard session = context.session.guard();
    // The run holds the channel only by reference, so after a wait this pointer, null once the
    // channel is deleted, tells whether it may still be used.
    QPointer<Channel> link(&channel);
    QDeadlineTimer deadline(context.timing.switchPending);
    // Wakes the run at the end of the wait, or at once when a list comes or the channel changes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // Starting the timer again replaces the time it had left, so the wait ends on the next turn of
    // the event loop, and several signals in a row make one wake. `wake` is the context of the
    // connections, which therefore end with the coroutine that owns it.
    const auto soon = [&wake] { wake.start(0); };
    QObject::connect(&channel, &Channel::deviceListArrived, &wake, soon);
    QObject::connect(&channel, &Channel::socketConnectedChanged, &wake, soon);
    QObject::connect(&channel, &Channel::hasFreshListChanged, &wake, soon);
    // The states to compare with are the cloud's, not the ones stored from an earlier session.
    while (session && link && link->socketConnected() && !link->hasFreshList() && !deadline.hasExpired()) {
        // The timer gets only what is left of the deadline, so a signal that brings no fresh list
        // does not lengthen the wait.
        wake.start(int(std::max<qint64>(deadline.remainingTime(), 0)));
        co_await wake;
    }
    // A wait that merely ran out does not stop here: the run goes on with the list the store
    // holds. When the session has ended, that is what is told, and the channel's state is left
    // out.
    if (!session || !link || !link->socketConnected()) {
        outcome.sessionEnded = !session;
        outcome.channelDown = session && (!link || !link->socketConnected());
        for (TargetReport &r : outcome.targets)
            r.outcome = outcome.sessionEnded ? TargetOutcome::NotConfirmed : TargetOutcome::ChannelDown;
        co_return outcome;
    }

    // What the list says now, and the commands for what differs.
    std::vector<size_t> waiting;
    for (size_t i = 0; i < outcome.targets.size(); ++i) {
        TargetReport &r = outcome.targets[i];
        const std::optional<RelayNow> now = findRelay(store.list(), r.target.boardId, r.target.relayId);
        if (!now) {
            r.outcome = TargetOutcome::NoSuchRelay;
            continue;
        }
        r.boardName = now->boardName;
        r.relayLabel = now->relayLabel;
        // Offline is tested before the state, so a relay listed in the wanted state on an offline
        // board is told as offline and not as already so.
        if (!now->boardOnline)
            r.outcome = TargetOutcome::BoardOffline;
        else if (now->on == r.target.on)
            r.outcome = TargetOutcome::AlreadySo;
        else if (sendRelayCommand(channel, r.target.relayId, now->key, r.target.on))
            waiting.push_back(i);
        else
            r.outcome = TargetOutcome::ChannelDown;
    }

    // The lists that follow, until each command is confirmed or the wait, from the sending on, ends.
    deadline = QDeadlineTimer(context.timing.switchPending);
    // When no command was sent, `waiting` is empty and the run ends without a wait.
    while (!waiting.empty() && !deadline.hasExpired()) {
        wake.start(int(std::max<qint64>(deadline.remainingTime(), 0)));
        co_await wake;
        // This must come before the store is read again: once the session has ended, its list no
        // longer speaks for this run. The targets still waiting stay NotConfirmed.
        if (!session || !link) {
            outcome.sessionEnded = !session;
            outcome.channelDown = !link;
            break;
        }
        // Only the targets still waiting are marked; those confirmed by an earlier list keep their
        // outcome.
        if (!link->socketConnected()) {
            for (size_t i : waiting)
                outcome.targets[i].outcome = TargetOutcome::ChannelDown;
            waiting.clear();
            break;
        }
        // The predicate also records the outcome: true means the target is decided and leaves
        // `waiting`, false keeps it for the next wake. If three commands were sent and the list
        // shows two of the new states, one index stays. A list that still has the old state
        // decides nothing, as it may have been made before the command took effect.
        std::erase_if(waiting, [&](size_t i) {
            TargetReport &r = outcome.targets[i];
            const std::optional<RelayNow> now = findRelay(store.list(), r.target.boardId, r.target.relayId);
            if (!now)
                r.outcome = TargetOutcome::NoSuchRelay;
            else if (!now->boardOnline)
                r.outcome = TargetOutcome::BoardOffline;
            else if (now->on == r.target.on)
                r.outcome = TargetOutcome::Switched;
            else
                return false;
            return true;
        });
    }
    // Whatever is still waiting stays NotConfirmed.
    outcome.channelDown =
        !outcome.sessionEnded &&
        std::any_of(outcome.targets.begin(), outcome.targets.end(),
                    [](const TargetReport &r) { return r.outcome == TargetOutcome::ChannelDown; });
    co_return outcome;
}
