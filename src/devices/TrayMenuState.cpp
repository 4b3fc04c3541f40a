#include "devices/TrayMenuState.h"

#include "core/AppContext.h"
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
    case RelaysRole: {
        QVariantList relays;
        relays.reserve(qsizetype(b.relays.size()));
        for (const TrayRelay &r : b.relays)
            relays.append(QVariantMap{{QStringLiteral("relayId"), r.id},
                                      {QStringLiteral("key"), r.key},
                                      {QStringLiteral("label"), r.label},
                                      {QStringLiteral("on"), r.on}});
        return relays;
    }
    }
    return {};
}

QHash<int, QByteArray> TrayBoardModel::roleNames() const
{
    return {{IdRole, "boardId"}, {NameRole, "name"}, {OnlineRole, "online"}, {RelaysRole, "relays"}};
}

bool TrayBoardModel::setBoards(std::vector<TrayBoard> boards)
{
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
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    return changed;
}

TrayMenuState::TrayMenuState(AppContext &context, Channel &channel, DeviceListState &deviceList,
                             const DeviceListStore &store, QObject *parent)
    : QObject(parent), m_ctx(context), m_channel(channel), m_deviceList(deviceList), m_store(store)
{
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
    noteOnlineChanges();
    refresh();
}

void TrayMenuState::refresh()
{
    const bool signedIn = m_ctx.session.isSignedIn();
    setSignedIn(signedIn);
    if (!available())
        return;
    const bool channelUp = m_channel.socketConnected();
    if (m_builtGeneration == m_store.generation() && m_builtChannelUp == channelUp && m_builtSignedIn == signedIn)
        return;
    m_builtGeneration = m_store.generation();
    m_builtChannelUp = channelUp;
    m_builtSignedIn = signedIn;
    if (!signedIn) {
        m_boards.setBoards({});
        setBoardsLeftOut(0);
        return;
    }

    // The first boards of the list, in its order, and then their relays in the list's order.
    const std::vector<DeviceSummary> &summaries = m_deviceList.deviceSummaries();
    const size_t shown = std::min(summaries.size(), size_t(kMaxBoards));
    std::vector<TrayBoard> boards;
    boards.reserve(shown);
    QHash<qint64, size_t> at;
    at.reserve(qsizetype(shown));
    for (size_t i = 0; i < shown; ++i) {
        const DeviceSummary &s = summaries[i];
        boards.push_back(TrayBoard{s.id, boundedForDisplay(s.name), channelUp && s.connected, {}});
        at.insert(s.id, i);
    }
    for (const ListEntryRef entry : m_store.list()) {
        const std::optional<int64_t> deviceId = entry.int64(ListField::DeviceId);
        if (!deviceId)
            continue;
        const auto board = at.constFind(*deviceId);
        if (board == at.cend())
            continue;
        if (std::optional<SwitchRow> row = readSwitchRow(entry))
            boards[*board].relays.push_back(TrayRelay{row->id, row->key, boundedForDisplay(row->description), row->on});
    }
    setBoardsLeftOut(int(summaries.size() - shown));
    m_boards.setBoards(std::move(boards));
}

void TrayMenuState::noteOnlineChanges()
{
    const std::vector<DeviceSummary> &summaries = m_deviceList.deviceSummaries();
    // The session's first list is what the user sees on signing in: nothing to tell.
    const bool first = m_onlineEpoch != m_ctx.session.epoch();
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
    if (names.size() > kMaxNotices) {
        Q_EMIT notice(title,
                      qtTrId(manyKey).replace(QStringLiteral("{count}"), QString::number(names.size())));
        return;
    }
    for (const QString &name : names)
        Q_EMIT notice(title, qtTrId(oneKey).replace(QStringLiteral("{name}"), name));
}

void TrayMenuState::setRelay(qint64 id, const QString &key, bool on)
{
    // The entries of a board that is not online are disabled; a click that still comes finds the
    // channel down and sends nothing. The entry shows what the next list says.
    if (!sendRelayCommand(m_channel, id, key, on))
        qCInfo(lcTray) << "the channel is down; the relay was not switched";
}

void TrayMenuState::openWindow()
{
    Q_EMIT windowRequested();
}

void TrayMenuState::quit()
{
    if (m_ctx.appExit)
        m_ctx.appExit->exitApp();
}

void TrayMenuState::setNotifications(bool on)
{
    setNotificationsOn(on);
    save("ui/notifications", on);
}

void TrayMenuState::setCloseToTray(bool on)
{
    setCloseToTrayOn(on);
    save("ui/closeToTray", on);
}

void TrayMenuState::setAutostart(bool on)
{
    if (m_ctx.autostart && !m_ctx.autostart->setEnabled(on)) {
        qCWarning(lcTray) << "the autostart entry could not be" << (on ? "written" : "removed");
        Q_EMIT autostartOnChanged(); // the entry shows the state that holds
        return;
    }
    setAutostartOn(on);
    save("ui/autostart", on);
}

void TrayMenuState::save(const char *key, bool on)
{
    if (!Settings::saveValue(m_ctx.configDir, QString::fromLatin1(key), on))
        qCWarning(lcTray) << "settings.ini could not be written:" << key;
}
