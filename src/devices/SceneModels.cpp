/*
 * Serves scene and relay rows to QML through Qt list models. The two lists that grow and shrink
 * take a complete new set of rows each time and leave it to syncKeyedRows to bring the held rows
 * in line, keyed by scene name or relay id; the tray's single row compares its own contents and
 * signals by hand. Names are bounded on their way out of data(), so code that reads rows() still
 * gets the full text.
 */
#include "devices/SceneModels.h"

#include "core/DisplayText.h"
#include "devices/KeyedRows.h"
#include "devices/SearchKey.h"

int SceneListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SceneListModel::data(const QModelIndex &index, int role) const
{
    // A valid index has a row of 0 or more, so only the upper end needs a test.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const SceneRow &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return boundedForDisplay(r.name);
    case RelayCountRole:
        return r.relayCount;
    case RunningRole:
        return r.running;
    case OutcomeRole:
        return r.outcome;
    case MenuTextRole:
        // The name is bounded before it is isolated, so that the bound cannot cut off the closing
        // isolate mark.
        return menuLabelText(isolated(boundedForDisplay(r.name, 100)));
    }
    return {};
}

QHash<int, QByteArray> SceneListModel::roleNames() const
{
    return {{NameRole, "name"},
            {RelayCountRole, "relayCount"},
            {RunningRole, "running"},
            {OutcomeRole, "outcome"},
            {MenuTextRole, "menuText"}};
}

void SceneListModel::setRows(std::vector<SceneRow> rows)
{
    // Names are distinct: a renamed scene is another row.
    syncKeyedRows(
        m_rows, std::move(rows), [](const SceneRow &r) { return r.name; }, LV_ROW_NOTIFIER(*this));
}

QVariant SceneTrayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() != 0)
        return {};
    if (role == ShownRole)
        return m_shown;
    if (role == EntriesRole)
        return m_entries;
    return {};
}

QHash<int, QByteArray> SceneTrayModel::roleNames() const
{
    return {{ShownRole, "shown"}, {EntriesRole, "entries"}};
}

void SceneTrayModel::setScenes(bool shown, const std::vector<SceneRow> &rows)
{
    QVariantList entries;
    entries.reserve(qsizetype(rows.size()));
    // "index" is the scene's position in `rows`, so it holds only for this order: with three
    // scenes, removing the first turns the old index 1 into 0, and the entries count as changed.
    for (size_t i = 0; i < rows.size(); ++i)
        entries.append(QVariantMap{
            {QStringLiteral("index"), int(i)},
            {QStringLiteral("label"), menuLabelText(isolated(boundedForDisplay(rows[i].name, 100)))},
            {QStringLiteral("running"), rows[i].running}});
    shown = shown && !rows.empty();
    if (shown == m_shown && entries == m_entries)
        return;
    // The roles are gathered while the members still hold the old values, and the signal goes out
    // after they are replaced, so a view that reads back at once gets the new ones.
    QList<int> roles;
    if (shown != m_shown)
        roles << ShownRole;
    if (entries != m_entries)
        roles << EntriesRole;
    m_shown = shown;
    m_entries = std::move(entries);
    Q_EMIT dataChanged(index(0), index(0), roles);
}

int SceneRelayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SceneRelayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const PickerRow &r = m_rows[size_t(index.row())];
    switch (role) {
    case BoardIdRole:
        return r.boardId;
    case RelayIdRole:
        return r.relayId;
    case BoardNameRole:
        return boundedForDisplay(r.boardName);
    case Qt::DisplayRole:
    case RelayLabelRole:
        return boundedForDisplay(r.relayLabel);
    case OnlineRole:
        return r.online;
    case CurrentOnRole:
        return r.currentOn;
    case ChosenRole:
        return r.chosen;
    case TargetOnRole:
        return r.targetOn;
    case InListRole:
        return r.inList;
    }
    return {};
}

QHash<int, QByteArray> SceneRelayModel::roleNames() const
{
    return {{BoardIdRole, "boardId"},       {RelayIdRole, "relayId"},   {BoardNameRole, "boardName"},
            {RelayLabelRole, "relayLabel"}, {OnlineRole, "online"},     {CurrentOnRole, "currentOn"},
            {ChosenRole, "chosen"},         {TargetOnRole, "targetOn"}, {InListRole, "inList"}};
}

// keys[i] belongs to all[i], so with a filter set `keys` must be at least as long as `all`. An
// empty filter shows every row and does not look at the keys.
void SceneRelayModel::setRows(std::vector<PickerRow> all, std::vector<QString> keys, const QString &filterKey)
{
    std::vector<PickerRow> shown;
    if (filterKey.isEmpty()) {
        shown = std::move(all);
    } else {
        for (size_t i = 0; i < all.size(); ++i)
            if (matchesSearch(keys[i], filterKey))
                shown.push_back(std::move(all[i]));
    }
    const int before = shownCount();
    // The relay id alone is the key: a row whose `chosen` or `online` changed is still the same
    // row.
    syncKeyedRows(
        m_rows, std::move(shown), [](const PickerRow &r) { return r.relayId; }, LV_ROW_NOTIFIER(*this));
    if (before != shownCount())
        Q_EMIT shownCountChanged();
}
