/*
 * Turns a device list into plain boards and relays, then finds, prints and compares them.
 * cliBoards makes the snapshot; findCliBoard and findCliRelay resolve what the user typed against
 * it, and changesBetween sets two snapshots side by side. Matches and changes are pointers into
 * the vectors passed in, so those vectors must stay alive and unchanged while a result is in use.
 * Terminal lines pass names through terminalText, while the JSON objects carry them unaltered.
 */
#include "app/CommandLineBoards.h"

#include "devices/DeviceSummary.h"
#include "devices/RelaySwitch.h"
#include "devices/SearchKey.h"

#include <QHash>

namespace {

boost::json::string jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// The items whose id is `wanted`, else whose name is exactly it, else whose folded name is its folded form.
template <typename T, typename Names>
CliMatch<T> findByIdOrName(const std::vector<T> &items, const QString &wanted, Names names)
{
    // Three passes, each tried only when the one before found nothing. `names` is a callable that
    // gives the names an item answers to. An empty text matches nothing, even an item without a
    // name.
    CliMatch<T> match;
    if (wanted.isEmpty())
        return match;
    bool isId = false;
    const qint64 id = wanted.toLongLong(&isId);
    std::vector<const T *> hits;
    // An id wins over a name: with a board of id 12 and another named "12", the text 12 finds the
    // first. A number that is no item's id is still tried as a name.
    if (isId) {
        for (const T &item : items) {
            if (item.id == id)
                hits.push_back(&item);
        }
    }
    if (hits.empty()) {
        for (const T &item : items) {
            if (names(item).contains(wanted))
                hits.push_back(&item);
        }
    }
    if (hits.empty()) {
        const QString key = searchKey(wanted);
        for (const T &item : items) {
            for (const QString &name : names(item)) {
                // The whole folded form has to be equal; a part of a name is no match. The check
                // for an empty key keeps a text that folds to nothing from matching names that do
                // the same.
                if (!key.isEmpty() && searchKey(name) == key) {
                    hits.push_back(&item);
                    // One hit per item: without the break, two names of one relay with the same
                    // folded form would make it look ambiguous.
                    break;
                }
            }
        }
    }
    // No hits leave `found` null and `several` empty, which callers read as "not found"; a filled
    // `several` means ambiguous.
    if (hits.size() == 1)
        match.found = hits.front();
    else
        match.several = std::move(hits);
    return match;
}

} // namespace

std::vector<CliBoard> cliBoards(const DeviceList &list)
{
    std::vector<CliBoard> boards;
    // Holds indexes rather than pointers, because `boards` may move its elements as it grows.
    QHash<qint64, size_t> at;
    for (const DeviceSummary &s : summarizeDevices(list)) {
        at.insert(s.id, boards.size());
        boards.push_back(CliBoard{s.id, s.name, s.connected, {}});
    }
    // The second pass hands relays to their boards. An entry without a device id, or with one that
    // no summary has, is skipped.
    for (const ListEntryRef entry : list) {
        const std::optional<int64_t> deviceId = entry.int64(ListField::DeviceId);
        const auto board = deviceId ? at.constFind(*deviceId) : at.cend();
        if (board == at.cend())
            continue;
        // An entry that does not read as a switch adds no relay. The row's description becomes the
        // relay's `name` and the row's name its `entryName`.
        if (std::optional<SwitchRow> row = readSwitchRow(entry))
            boards[*board].relays.push_back(
                CliRelay{row->id, row->key, row->description, row->name, row->on});
    }
    return boards;
}

CliMatch<CliBoard> findCliBoard(const std::vector<CliBoard> &boards, const QString &wanted)
{
    return findByIdOrName(boards, wanted, [](const CliBoard &b) { return QStringList{b.name}; });
}

CliMatch<CliRelay> findCliRelay(const CliBoard &board, const QString &wanted)
{
    return findByIdOrName(board.relays, wanted, [](const CliRelay &r) {
        QStringList names{r.name};
        // The entry's own name is an extra way to find the relay, added only where it says
        // something different.
        if (!r.entryName.isEmpty() && r.entryName != r.name)
            names << r.entryName;
        return names;
    });
}

QString cliName(qint64 id, const QString &name)
{
    return QStringLiteral("%1 (%2)").arg(terminalText(name)).arg(id);
}

QString terminalText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Character for character, so the length stays: an escape followed by [2J keeps the [2J as
        // harmless text. Tabs are control characters and go too. The two separators have Unicode
        // categories of their own, hence the separate tests.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QChar::ReplacementCharacter;
    }
    return out;
}

QStringList statusLines(const std::vector<CliBoard> &boards)
{
    QStringList lines;
    for (const CliBoard &b : boards) {
        lines << QStringLiteral("%1: %2").arg(cliName(b.id, b.name), b.online ? QStringLiteral("online")
                                                                              : QStringLiteral("offline"));
        for (const CliRelay &r : b.relays)
            lines << QStringLiteral("  %1: %2")
                         .arg(cliName(r.id, r.name), r.on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return lines;
}

boost::json::object boardRef(const CliBoard &board)
{
    boost::json::object o;
    o["id"] = board.id;
    o["name"] = jsonString(board.name);
    return o;
}

boost::json::object relayRef(const CliRelay &relay)
{
    boost::json::object o;
    o["id"] = relay.id;
    o["name"] = jsonString(relay.name);
    return o;
}

boost::json::object statusDocument(const std::vector<CliBoard> &boards)
{
    boost::json::array list;
    for (const CliBoard &b : boards) {
        // Starts from the same id and name object that the other documents use, then adds the
        // state.
        boost::json::object board = boardRef(b);
        board["online"] = b.online;
        boost::json::array relays;
        for (const CliRelay &r : b.relays) {
            boost::json::object relay = relayRef(r);
            relay["on"] = r.on;
            relays.push_back(std::move(relay));
        }
        board["relays"] = std::move(relays);
        list.push_back(std::move(board));
    }
    boost::json::object document;
    document["boards"] = std::move(list);
    return document;
}

std::vector<CliChange> changesBetween(const std::vector<CliBoard> &before, const std::vector<CliBoard> &after)
{
    QHash<qint64, const CliBoard *> earlier;
    for (const CliBoard &b : before)
        earlier.insert(b.id, &b);
    std::vector<CliChange> changes;
    for (const CliBoard &b : after) {
        // Null for a board that the earlier list did not have: there is no state to compare with.
        const CliBoard *was = earlier.value(b.id);
        if (!was)
            continue;
        // A board's own change comes before those of its relays, and does not keep them from being
        // reported.
        if (was->online != b.online)
            changes.push_back(CliChange{&b, nullptr});
        QHash<qint64, bool> relays;
        for (const CliRelay &r : was->relays)
            relays.insert(r.id, r.on);
        for (const CliRelay &r : b.relays) {
            const auto on = relays.constFind(r.id);
            // A relay that went from off to on gives one change; a relay listed for the first time
            // gives none. The pointers go into `after`, not `before`, so they show the new state.
            if (on != relays.cend() && *on != r.on)
                changes.push_back(CliChange{&b, &r});
        }
    }
    return changes;
}

QString changeLine(const CliChange &change)
{
    const QString board = cliName(change.board->id, change.board->name);
    if (!change.relay)
        return QStringLiteral("%1: %2").arg(board, change.board->online ? QStringLiteral("online")
                                                                        : QStringLiteral("offline"));
    return QStringLiteral("%1: %2: %3")
        .arg(board, cliName(change.relay->id, change.relay->name),
             change.relay->on ? QStringLiteral("on") : QStringLiteral("off"));
}

boost::json::object changeDocument(const CliChange &change)
{
    boost::json::object o;
    // The event tells a reader which member holds the state: `on` for a relay, `online` for a
    // board.
    o["event"] = change.relay ? "relay" : "board";
    o["board"] = boardRef(*change.board);
    if (change.relay) {
        o["relay"] = relayRef(*change.relay);
        o["on"] = change.relay->on;
    } else {
        o["online"] = change.board->online;
    }
    return o;
}
