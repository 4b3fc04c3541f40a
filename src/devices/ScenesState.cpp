/*
 * Keeps one account's scenes in memory, runs them against the relays and holds the editor's draft.
 * The session signals decide which account's file is loaded, followed or forgotten. m_scenes is
 * the source from which refreshRows() derives the screen's rows and the tray's, in the same order,
 * so a row index is also an index into it. The editor works on m_picks and touches m_scenes only
 * in saveScene(), while refreshPicker() lays those picks over the current device list. Runs and
 * outcomes are keyed by scene name, which is why saveScene() refuses a name already taken.
 */
#include "devices/ScenesState.h"

#include "core/AppContext.h"
#include "core/AppDictionary.h"
#include "core/DisplayText.h"
#include "core/Navigation.h"
#include "devices/RelaySwitch.h"
#include "devices/SceneStore.h"
#include "devices/SearchKey.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <QPointer>

ScenesState::ScenesState(AppContext &context, Channel &channel, const DeviceListStore &store,
                         Navigation &page, QObject *parent)
    : ScreenState(parent), m_ctx(context), m_channel(channel), m_store(store), m_page(page)
{
    connect(&m_ctx.session, &Session::signedIn, this, &ScenesState::loadForAccount);
    connect(&m_ctx.session, &Session::signedOut, this, &ScenesState::forgetAccount);
    connect(&m_ctx.session, &Session::renewed, this, &ScenesState::followRenamedAccount);
    // A session signed in before this object existed has already sent its signal, so its scenes
    // are loaded here.
    if (m_ctx.session.isSignedIn())
        loadForAccount();
}

// Defaulted here and not in the header, where SceneStore is only declared: destroying the
// unique_ptr needs the complete type.
ScenesState::~ScenesState() = default;

void ScenesState::loadForAccount()
{
    // Clears the former account's rows, outcomes and message first; called after load(), it would
    // wipe the message set below.
    forgetAccount();
    m_account = m_ctx.session.username();
    m_file = std::make_unique<SceneStore>(m_ctx.effectiveConfigDir(), m_account);
    SceneStore::Loaded loaded = m_file->load();
    m_scenes = std::move(loaded.scenes);
    switch (loaded.status) {
    case SceneStore::Status::Ok:
        break;
    case SceneStore::Status::Damaged:
        setStoreMessage(qtTrId("sceneFileDamaged").replace(QLatin1String("{file}"), loaded.keptAs));
        break;
    // The rows stay empty in this case and the store refuses to save, so a later change is rolled
    // back by store() and the file keeps what it holds.
    case SceneStore::Status::Unreadable:
        setStoreMessage(qtTrId("sceneFileUnreadable").replace(QLatin1String("{file}"), m_file->filePath()));
        break;
    }
    refreshRows();
}

// Runs still waiting for their outcome are not cancelled here. They find their session guard ended
// when they resume and leave without touching the sets cleared below.
void ScenesState::forgetAccount()
{
    closeEditor();
    m_file.reset();
    m_account.clear();
    m_scenes.clear();
    m_outcomes.clear();
    m_running.clear();
    setStoreMessage({});
    refreshRows();
}

void ScenesState::followRenamedAccount()
{
    const QString renamed = m_ctx.session.username();
    // A renewal that keeps the user name needs nothing, and without a loaded file there is nothing
    // to move.
    if (!m_file || renamed == m_account)
        return;
    if (!m_file->renameAccount(renamed))
        setStoreMessage(qtTrId("sceneNotSaved"));
    m_account = renamed;
}

void ScenesState::build()
{
    // A changed screen generation means a new visit, which drops an unfinished draft. A rebuild
    // within the same visit keeps the draft and only lets the picker take in a newer list.
    if (m_visit != m_page.screenGeneration()) {
        m_visit = m_page.screenGeneration();
        closeEditor();
    }
    if (editing())
        refreshPicker(false);
}

void ScenesState::retranslate()
{
    refreshRows();
}

// Rebuilds every row from m_scenes. The outcome is kept as data and put into words only here, so
// calling this again is all a change of language needs.
void ScenesState::refreshRows()
{
    std::vector<SceneRow> rows;
    rows.reserve(m_scenes.size());
    const QString language = AppDictionary::inUse();
    for (const Scene &scene : m_scenes) {
        const auto outcome = m_outcomes.constFind(scene.name);
        rows.push_back(SceneRow{scene.name, int(scene.targets.size()), m_running.contains(scene.name),
                                outcome == m_outcomes.cend() ? QString() : outcome->summary(language)});
    }
    m_rows.setRows(std::move(rows));
    m_tray.setScenes(m_ctx.session.isSignedIn(), m_rows.rows());
}

void ScenesState::runScene(int index)
{
    // The index comes from the view or the tray and may be out of date, so it is checked before
    // use. A scene already running is not started twice.
    if (index < 0 || index >= int(m_scenes.size()) || m_running.contains(m_scenes[size_t(index)].name))
        return;
    run(m_scenes[size_t(index)].name, false);
}

void ScenesState::runFromTray(int index)
{
    if (index < 0 || index >= int(m_scenes.size()) || m_running.contains(m_scenes[size_t(index)].name))
        return;
    run(m_scenes[size_t(index)].name, true);
}

// The name is taken by value: the coroutine outlives its caller, and the scene it came from may be
// edited, moved or deleted while the run is waiting.
QCoro::Task<> ScenesState::run(QString name, bool fromTray)
{
    const auto scene =
        std::find_if(m_scenes.begin(), m_scenes.end(), [&](const Scene &s) { return s.name == name; });
    if (scene == m_scenes.end())
        co_return;
    // Copied before the wait, so that an edit saved during the run neither changes nor invalidates
    // the targets being switched.
    std::vector<SceneTarget> targets = scene->targets;
    QPointer<ScenesState> self(this);
    // Together with the pointer above, this tells after the wait whether the object still exists
    // and whether the same session still holds.
    const Session::Guard session = m_ctx.session.guard();
    m_running.insert(name);
    refreshRows();
    // The leading :: picks the free function; without it the name would find the member that takes
    // an index.
    const SceneRunOutcome outcome = co_await ::runScene(m_ctx, m_channel, m_store, std::move(targets));
    // The pointer is tested first, and no member may be used before this line has passed.
    if (!self || !session)
        co_return; // signed out meanwhile: the account's scenes are gone from here
    m_running.remove(name);
    m_outcomes.insert(name, outcome);
    // The row gets its outcome before the signals go out, so a listener finds it there.
    refreshRows();
    if (fromTray)
        Q_EMIT trayOutcome(name, outcome.summary(AppDictionary::inUse()));
    Q_EMIT runFinished(name);
}

void ScenesState::newScene()
{
    m_picks.clear();
    m_filterKey.clear();
    nameHolder()->clear();
    setEditError({});
    // With -1 the name check in saveScene() skips no scene, and saving appends instead of
    // replacing.
    setEditedIndex(-1);
    setEditing(true);
    refreshPicker(true);
}

void ScenesState::editScene(int index)
{
    if (index < 0 || index >= int(m_scenes.size()))
        return;
    const Scene &scene = m_scenes[size_t(index)];
    m_picks.clear();
    // Picks are keyed by relay id, so if a scene named a relay twice the later target would win.
    // The stored board name and label go along for relays the list no longer has.
    for (const SceneTarget &t : scene.targets)
        m_picks.insert(t.relayId, Pick{t.boardId, t.on, t.boardName, t.relayLabel});
    m_filterKey.clear();
    nameHolder()->setText(scene.name);
    setEditError({});
    setEditedIndex(index);
    setEditing(true);
    refreshPicker(true);
}

void ScenesState::cancelEdit()
{
    closeEditor();
}

// Discards the draft without touching m_scenes. Safe to call when no editor is open, as
// forgetAccount() and build() do.
void ScenesState::closeEditor()
{
    setEditing(false);
    setEditedIndex(-1);
    setEditError({});
    nameHolder()->clear();
    m_picks.clear();
    m_filterKey.clear();
    m_pickable.clear();
    m_pickableKeys.clear();
    // No longer matches the generation of the list last read, so the emptied picker is not taken
    // for a current one.
    m_pickableGeneration = ~0ull;
    m_relays.setRows({}, {}, {});
    setChosenCount(0);
    setRelayCount(0);
}

// Checks name, uniqueness and relays in that order; the first failure sets its message and leaves
// the editor open with the draft intact.
void ScenesState::saveScene()
{
    if (!editing())
        return;
    const QString name = nameHolder()->text().trimmed();
    if (name.isEmpty()) {
        setEditError(qtTrId("sceneNameEmpty"));
        return;
    }
    // Names are compared by search key, not letter by letter: "Hall 1" and "hall  ۱" both fold to
    // "hall 1" and clash. The edited scene is left out of the comparison, so it can keep its own
    // name.
    const QString key = searchKey(name);
    for (size_t i = 0; i < m_scenes.size(); ++i) {
        if (int(i) != editedIndex() && searchKey(m_scenes[i].name) == key) {
            setEditError(qtTrId("sceneNameTaken"));
            return;
        }
    }
    if (m_picks.isEmpty()) {
        setEditError(qtTrId("sceneNoRelays"));
        return;
    }

    // The relays in the list's order, then those no longer in it, as the scene had them.
    Scene scene{name, {}};
    // Relays already written, so that each one goes into the scene once even if the picker held it
    // twice.
    QSet<qint64> placed;
    for (const PickerRow &r : m_pickable) {
        const auto pick = m_picks.constFind(r.relayId);
        if (pick == m_picks.cend() || placed.contains(r.relayId))
            continue;
        placed.insert(r.relayId);
        scene.targets.push_back(SceneTarget{r.boardId, r.relayId, pick->on, r.boardName, r.relayLabel});
    }
    // A pick the picker has no row for is still saved, with the names it carries, rather than
    // lost. These follow in the hash's order, which is not fixed.
    for (auto it = m_picks.cbegin(); it != m_picks.cend(); ++it)
        if (!placed.contains(it.key()))
            scene.targets.push_back(
                SceneTarget{it->boardId, it.key(), it->on, it->boardName, it->relayLabel});

    // A full copy, which store() puts back if the file cannot be written.
    const std::vector<Scene> before = m_scenes;
    if (editedIndex() >= 0 && editedIndex() < int(m_scenes.size())) {
        // A renamed scene's last outcome stays with it.
        const QString oldName = m_scenes[size_t(editedIndex())].name;
        if (oldName != name && m_outcomes.contains(oldName))
            m_outcomes.insert(name, m_outcomes.take(oldName));
        m_scenes[size_t(editedIndex())] = std::move(scene);
    } else {
        m_scenes.push_back(std::move(scene));
    }
    // On failure m_scenes is already back as it was and the rows were not refreshed, so only the
    // editor needs to say so; it stays open for another try.
    if (!store(before)) {
        setEditError(qtTrId("sceneNotSaved"));
        return;
    }
    closeEditor();
    refreshRows();
}

void ScenesState::deleteScene(int index)
{
    if (index < 0 || index >= int(m_scenes.size()))
        return;
    const std::vector<Scene> before = m_scenes;
    const QString name = m_scenes[size_t(index)].name;
    m_scenes.erase(m_scenes.begin() + index);
    // The outcome goes only once the file is without the scene. If saving fails the scene comes
    // back and keeps its last outcome.
    if (store(before))
        m_outcomes.remove(name);
    if (editing())
        closeEditor(); // the index it edits may have moved
    refreshRows();
}

bool ScenesState::store(const std::vector<Scene> &before)
{
    // No file, as when signed out, counts as a failed save. A save that succeeds also clears an
    // earlier message, such as the one about a damaged file.
    if (m_file && m_file->save(m_scenes)) {
        setStoreMessage({});
        return true;
    }
    m_scenes = before;
    setStoreMessage(qtTrId("sceneNotSaved"));
    return false;
}

// Works in two steps: the relays are read from the list only when something they depend on has
// changed, then the picks and the filter are applied on every call. Ticking a row or typing in the
// filter therefore does not read the list again.
void ScenesState::refreshPicker(bool newEditor)
{
    const bool channelUp = m_channel.socketConnected();
    if (newEditor || m_pickableGeneration != m_store.generation() || m_pickableChannelUp != channelUp) {
        m_pickableGeneration = m_store.generation();
        m_pickableChannelUp = channelUp;
        m_pickable.clear();
        m_pickableKeys.clear();
        // Each board's name and online state from its first entry, as its summary has them.
        struct Board
        {
            QString name;
            bool online;
        };
        // Boards are collected in a pass of their own, so a relay finds its board wherever the two
        // stand in the list.
        QHash<qint64, Board> boards;
        for (const ListEntryRef entry : m_store.list()) {
            const std::optional<int64_t> id = entry.int64(ListField::BoardId);
            if (id && !boards.contains(*id))
                boards.insert(
                    *id, Board{entry.text(ListField::BoardName), entry.int64(ListField::Connected) == 1});
        }
        QSet<qint64> seen;
        for (const ListEntryRef entry : m_store.list()) {
            const std::optional<int64_t> boardId = entry.int64(ListField::DeviceId);
            const std::optional<SwitchRow> relay = readSwitchRow(entry);
            // The first usable entry of a relay counts; later ones with the same id are skipped.
            if (!boardId || !relay || seen.contains(relay->id))
                continue;
            const auto board = boards.constFind(*boardId);
            // A relay without a known board is not offered. If it was picked, it is added below
            // among those not in the list.
            if (board == boards.cend())
                continue;
            seen.insert(relay->id);
            m_pickable.push_back(PickerRow{*boardId, relay->id, board->name, relay->description,
                                           channelUp && board->online, relay->on, false, false, true});
        }
        // A relay of the scene that is no longer on the account stays in it until it is taken out.
        for (auto it = m_picks.cbegin(); it != m_picks.cend(); ++it)
            if (!seen.contains(it.key()))
                m_pickable.push_back(PickerRow{it->boardId, it.key(), it->boardName, it->relayLabel, false,
                                               false, false, false, false});
        m_pickableKeys.reserve(m_pickable.size());
        // Board and label share one key, parted by a space: board "Hall" with label "Lamp" gives
        // "hall lamp", so a filter can name either. The keys stand in the same order as m_pickable
        // and must stay so.
        for (const PickerRow &r : m_pickable) {
            QString key = searchKey(r.boardName);
            key += QLatin1Char(' ');
            appendSearchKey(key, r.relayLabel);
            m_pickableKeys.push_back(std::move(key));
        }
        setRelayCount(int(m_pickable.size()));
    }
    // The picks go onto a copy, which leaves m_pickable as the list gave it for the next call.
    std::vector<PickerRow> rows = m_pickable;
    for (PickerRow &r : rows) {
        const auto pick = m_picks.constFind(r.relayId);
        r.chosen = pick != m_picks.cend();
        // An unchosen relay shows its current state as the target, and that is the state
        // setChosen() then takes over.
        r.targetOn = r.chosen ? pick->on : r.currentOn;
    }
    m_relays.setRows(std::move(rows), m_pickableKeys, m_filterKey);
    setChosenCount(int(m_picks.size()));
}

void ScenesState::setChosen(int row, bool chosen)
{
    if (row < 0 || row >= m_relays.shownCount())
        return;
    // The row counts what the filter shows, so it is looked up in the model and not in m_pickable.
    // The reference holds only until refreshPicker() replaces the rows.
    const PickerRow &r = m_relays.rows()[size_t(row)];
    if (chosen && !m_picks.contains(r.relayId))
        m_picks.insert(r.relayId, Pick{r.boardId, r.targetOn, r.boardName, r.relayLabel});
    else if (!chosen)
        m_picks.remove(r.relayId);
    refreshPicker(false);
}

void ScenesState::setTargetOn(int row, bool on)
{
    if (row < 0 || row >= m_relays.shownCount())
        return;
    const PickerRow &r = m_relays.rows()[size_t(row)];
    // Setting a state chooses the relay.
    Pick &pick = m_picks[r.relayId];
    // Replaces the whole pick, so its board name and label are refreshed from the row along with
    // the state.
    pick = Pick{r.boardId, on, r.boardName, r.relayLabel};
    refreshPicker(false);
}

void ScenesState::takeCurrentStates()
{
    // Goes through all relays, so chosen ones hidden by the filter change too. A relay no longer
    // in the list has no current state and keeps its target.
    for (const PickerRow &r : m_pickable) {
        const auto pick = m_picks.find(r.relayId);
        if (pick != m_picks.end() && r.inList)
            pick->on = r.currentOn;
    }
    refreshPicker(false);
}

void ScenesState::filterRelays(const QString &text)
{
    // Folded the same way as the picker's keys, or the two would not match. Picks that the filter
    // hides remain chosen.
    m_filterKey = searchKey(text);
    refreshPicker(false);
}
