/*
 * Builds the tray menu's boards and relays from the device list, tells of boards going offline or
 * coming back, and carries the menu's switches to the settings. A new list enters through
 * listArrived(), which compares online states first and then lets refresh() rebuild the menu if
 * one of its inputs has changed. Relay clicks go straight to the channel, and the menu shows their
 * effect only with a later list. A setting is written to the file before its property changes, so
 * a failed write leaves the old state showing. Messages to the user leave through the notice
 * signal.
 */
#include "devices/TrayMenuState.h"

#include "core/AppContext.h"
#include "core/AppDictionary.h"
#include "core/DisplayText.h"
#include "devices/DeviceListState.h"
#include "devices/RelaySwitch.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTray, "lumivoke.tray")

int TrayBoardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_boards.size());
}

QVariant TrayBoardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_boards.size()))
        return {};
    const TrayBoard &b = m_boards[size_t(index.row())];
    switch (role) {
    case IdRole:
        return b.id;
    case Qt::DisplayRole:
    case NameRole:
        return b.name;
    case OnlineRole:
        return b.online;
    case EntryTextRole:
        return b.entryText;
    // The relays travel as a list of maps inside the board's row. Labels are prepared for the menu
    // only here; the stored ones stay without that treatment.
    case RelaysRole: {
        QVariantList relays;
        relays.reserve(qsizetype(b.relays.size()));
        for (const TrayRelay &r : b.relays)
            relays.append(QVariantMap{{QStringLiteral("relayId"), r.id},
                                      {QStringLiteral("key"), r.key},
                                      {QStringLiteral("label"), menuLabelText(isolated(r.label))},
                                      {QStringLiteral("on"), r.on}});
        return relays;
    }
    }
    return {};
}

QHash<int, QByteArray> TrayBoardModel::roleNames() const
{
    return {{IdRole, "boardId"},
            {NameRole, "name"},
            {OnlineRole, "online"},
            {EntryTextRole, "entryText"},
            {RelaysRole, "relays"}};
}

// Returns whether anything changed. The same boards in the same order are updated row by row, so
// the view keeps its entries; any other list resets the model. Ids 1, 2 becoming 2, 1 is a reset,
// while a new name for board 2 changes one row.
bool TrayBoardModel::setBoards(std::vector<TrayBoard> boards)
{
    // The sizes are compared first because std::equal is given no end for the second range and
    // would read past it.
    const bool sameBoards = boards.size() == m_boards.size() &&
                            std::equal(boards.begin(), boards.end(), m_boards.begin(),
                                       [](const TrayBoard &a, const TrayBoard &b) { return a.id == b.id; });
    if (!sameBoards) {
        beginResetModel();
        m_boards = std::move(boards);
        endResetModel();
        return true;
    }
    bool changed = false;
    for (size_t i = 0; i < boards.size(); ++i) {
        if (boards[i] == m_boards[i])
            continue;
        m_boards[i] = std::move(boards[i]);
        changed = true;
        // Naming no roles marks all of them as changed.
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    return changed;
}

TrayMenuState::TrayMenuState(AppContext &context, Channel &channel, DeviceListState &deviceList,
                             const DeviceListStore &store, QObject *parent)
    : QObject(parent), m_ctx(context), m_channel(channel), m_deviceList(deviceList), m_store(store)
{
    // The properties are set before anything else, as the autostart call below reads
    // autostartOn().
    setNotificationsOn(m_ctx.settings.notifications);
    setCloseToTrayOn(m_ctx.settings.closeToTray);
    setAutostartOn(m_ctx.settings.autostart);
    // The entry follows the setting, also when settings.ini was edited by hand (or the program moved).
    if (m_ctx.autostart && !m_ctx.autostart->setEnabled(autostartOn()))
        qCWarning(lcTray) << "the autostart entry could not be brought to the setting";
    // Without an icon in a tray there is no menu to build.
    connect(this, &TrayMenuState::availableChanged, this, &TrayMenuState::refresh);
    refresh();
}

void TrayMenuState::listArrived()
{
    // Kept out of refresh(), which can return early and also runs without a new list, when the
    // tray becomes available.
    noteOnlineChanges();
    refresh();
}

void TrayMenuState::refresh()
{
    const bool signedIn = m_ctx.session.isSignedIn();
    // Set before the check for a tray, so signedIn is right even where no menu is built.
    setSignedIn(signedIn);
    // Returns before the marks below are stored, so the menu is still built once a tray appears.
    if (!available())
        return;
    const bool channelUp = m_channel.socketConnected();
    // These four are what the menu is built from. The language is among them because an offline
    // board's title holds a translated sentence.
    if (m_builtGeneration == m_store.generation() && m_builtChannelUp == channelUp &&
        m_builtSignedIn == signedIn && m_builtLanguage == AppDictionary::inUse())
        return;
    m_builtGeneration = m_store.generation();
    m_builtChannelUp = channelUp;
    m_builtSignedIn = signedIn;
    m_builtLanguage = AppDictionary::inUse();
    if (!signedIn) {
        m_boards.setBoards({});
        setBoardsLeftOut(0);
        return;
    }

    // The first boards of the list, in its order, and then their relays in the list's order.
    const std::vector<DeviceSummary> &summaries = m_deviceList.deviceSummaries();
    // Caps the menu at kMaxBoards. With three boards more than that, boardsLeftOut becomes 3.
    const size_t shown = std::min(summaries.size(), size_t(kMaxBoards));
    std::vector<TrayBoard> boards;
    boards.reserve(shown);
    // From board id to position in boards. Each turn of the loop adds exactly one board, so i is
    // its position.
    QHash<qint64, size_t> at;
    at.reserve(qsizetype(shown));
    const QString offline = qtTrId("trayBoardOffline");
    for (size_t i = 0; i < shown; ++i) {
        const DeviceSummary &s = summaries[i];
        const QString name = boundedForDisplay(s.name);
        // With the channel down every board counts as offline, whatever the last list said.
        const bool online = channelUp && s.connected;
        const QString title =
            online ? isolated(name) : filledIn(offline, u"{name}", name, AppDictionary::inUse());
        boards.push_back(TrayBoard{s.id, name, online, menuLabelText(title), {}});
        at.insert(s.id, i);
    }
    for (const ListEntryRef entry : m_store.list()) {
        const std::optional<int64_t> deviceId = entry.int64(ListField::DeviceId);
        if (!deviceId)
            continue;
        // Entries of boards beyond the cap are not in the map and are passed over here.
        const auto board = at.constFind(*deviceId);
        if (board == at.cend())
            continue;
        if (std::optional<SwitchRow> row = readSwitchRow(entry))
            boards[*board].relays.push_back(
                TrayRelay{row->id, row->key, boundedForDisplay(row->description), row->on});
    }
    setBoardsLeftOut(int(summaries.size() - shown));
    m_boards.setBoards(std::move(boards));
}

// Compares the new list with the states kept from the one before. If boards 1 and 2 were online
// and the list now has 1 offline, 2 online and a new board 3, only board 1 is told.
void TrayMenuState::noteOnlineChanges()
{
    const std::vector<DeviceSummary> &summaries = m_deviceList.deviceSummaries();
    // The session's first list is what the user sees on signing in: nothing to tell.
    const bool first = m_onlineEpoch != m_ctx.session.epoch();
    // Stored even when nothing is told, so that only the first list of a session is passed over.
    m_onlineEpoch = m_ctx.session.epoch();
    QStringList wentOffline, cameBack;
    if (!first && notificationsOn() && available()) {
        for (const DeviceSummary &s : summaries) {
            const auto before = m_online.constFind(s.id);
            if (before == m_online.cend() || *before == s.connected)
                continue; // a board new to the account, or no change
            (s.connected ? cameBack : wentOffline) << boundedForDisplay(s.name);
        }
    }
    // The states are renewed even with notifications off or no tray; otherwise turning them on
    // would tell of old changes. Built afresh, the map also drops boards that have left the
    // account, which count as new if they return.
    QHash<qint64, bool> now;
    now.reserve(qsizetype(summaries.size()));
    for (const DeviceSummary &s : summaries)
        now.insert(s.id, s.connected);
    m_online = std::move(now);
    tell(wentOffline, QT_TRID_NOOP("boardOffline"), QT_TRID_NOOP("boardsOffline"));
    tell(cameBack, QT_TRID_NOOP("boardOnline"), QT_TRID_NOOP("boardsOnline"));
}

void TrayMenuState::tell(const QStringList &names, const char *oneKey, const char *manyKey)
{
    // In the language in use when the change is told.
    const QString title = qtTrId("appTitle");
    // Up to kMaxNotices names get a notice each; one name more and a single notice gives the count
    // instead. An empty list sends nothing.
    if (names.size() > kMaxNotices) {
        Q_EMIT notice(title,
                      qtTrId(manyKey).replace(QStringLiteral("{count}"), QString::number(names.size())));
        return;
    }
    const QString sentence = qtTrId(oneKey);
    for (const QString &name : names) {
        const QString body = filledIn(sentence, u"{name}", name, AppDictionary::inUse());
        // Escaped only where the notice body is read as markup: there a name's characters must not
        // act as tags, and elsewhere the escapes themselves would show.
        Q_EMIT notice(title, bodyMarkup() ? bodyMarkupEscaped(body) : body);
    }
}

void TrayMenuState::setRelay(qint64 id, const QString &key, bool on)
{
    // The entries of a board that is not online are disabled; a click that still comes finds the
    // channel down and sends nothing. The entry shows what the next list says.
    if (!sendRelayCommand(m_channel, id, key, on))
        qCInfo(lcTray) << "the channel is down; the relay was not switched";
}

void TrayMenuState::tellSceneOutcome(const QString &name, const QString &line)
{
    // Told whatever [ui] notifications says: the user asked for the run and waits for its outcome.
    // The outcome first: the name, outside text, could hold the other placeholder.
    QString sentence = qtTrId("sceneOutcomeNotice");
    // 9 is the length of "{outcome}", braces included. A sentence without the placeholder is left
    // as it is.
    if (const qsizetype at = sentence.indexOf(QLatin1String("{outcome}")); at >= 0)
        sentence.replace(at, 9, line);
    const QString body = filledIn(sentence, u"{name}", boundedForDisplay(name, 100), AppDictionary::inUse());
    Q_EMIT notice(qtTrId("appTitle"), bodyMarkup() ? bodyMarkupEscaped(body) : body);
}

void TrayMenuState::openWindow()
{
    Q_EMIT windowRequested();
}

void TrayMenuState::quit()
{
    // Does nothing when the context has no exit handler.
    if (m_ctx.appExit)
        m_ctx.appExit->exitApp();
}

void TrayMenuState::setNotifications(bool on)
{
    // The property follows only a successful write. After a failed one its value has not changed,
    // so the signal is sent by hand to make the entry read it again.
    if (save("ui/notifications", on))
        setNotificationsOn(on);
    else
        Q_EMIT notificationsOnChanged(); // the entry shows the state that holds
}

void TrayMenuState::setCloseToTray(bool on)
{
    if (save("ui/closeToTray", on))
        setCloseToTrayOn(on);
    else
        Q_EMIT closeToTrayOnChanged();
}

// Two things must agree: the system's autostart entry and the setting. The entry is changed first,
// and if that fails the setting is not touched. Without an autostart object only the setting is
// written.
void TrayMenuState::setAutostart(bool on)
{
    if (m_ctx.autostart && !m_ctx.autostart->setEnabled(on)) {
        qCWarning(lcTray) << "the autostart entry could not be" << (on ? "written" : "removed");
        tellNotChanged(QT_TRID_NOOP("autostartNotChanged"));
        Q_EMIT autostartOnChanged();
        return;
    }
    // save() has already told the user of the failure, so only the entry is left to undo here.
    if (!save("ui/autostart", on)) {
        // The entry goes back with the setting, which the next start brings it to anyway.
        if (m_ctx.autostart && !m_ctx.autostart->setEnabled(!on))
            qCWarning(lcTray) << "the autostart entry could not be put back";
        Q_EMIT autostartOnChanged();
        return;
    }
    setAutostartOn(on);
}

// Writes one switch as the text true or false. A failure is logged with its reason and told to the
// user; a success clears the error left by an earlier attempt.
bool TrayMenuState::save(const char *key, bool on)
{
    QString why;
    if (!Settings::saveValue(m_ctx.configDir, QString::fromLatin1(key),
                             on ? QStringLiteral("true") : QStringLiteral("false"), &why)) {
        qCWarning(lcTray) << "settings.ini could not be written:" << key << why;
        tellNotChanged(QT_TRID_NOOP("settingNotSaved"));
        return false;
    }
    setSettingsError({});
    return true;
}

void TrayMenuState::tellNotChanged(const char *messageKey)
{
    // The key is looked up only now, so the text is in the language in use. The same text stays in
    // settingsError and goes out as a notice, which reaches the user with the window closed.
    setSettingsError(AppDictionary::get(QString::fromLatin1(messageKey)));
    Q_EMIT notice(qtTrId("appTitle"), settingsError());
}
