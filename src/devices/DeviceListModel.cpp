#include "devices/DeviceListModel.h"

#include "core/DisplayText.h"
#include "core/MemoryTuning.h"
#include "devices/KeyedRows.h"
#include "devices/SearchKey.h"

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool DeviceListModel::isOnline(int row) const
{
    return m_channelUp && m_rows.at(size_t(row)).summary->connected;
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const DeviceSummary &s = *m_rows[size_t(index.row())].summary;
    switch (role) {
    case IdRole:
        return s.id;
    case Qt::DisplayRole:
    case NameRole:
        return boundedForDisplay(s.name);
    case DescriptionRole:
        return boundedForDisplay(s.description);
    case OnlineRole:
        return isOnline(index.row());
    }
    return {};
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {
        {IdRole, "deviceId"}, {NameRole, "name"}, {DescriptionRole, "description"}, {OnlineRole, "online"}};
}

std::vector<DeviceListModel::Row> DeviceListModel::matchingRows() const
{
    std::vector<Row> rows;
    rows.reserve(m_queryKey.isEmpty() ? m_all.size() : 64);
    for (const DeviceSummary &s : m_all) {
        if (matchesSearch(s.searchText, m_queryKey))
            rows.push_back({s.id, &s});
    }
    return rows;
}

void DeviceListModel::showRows(std::vector<Row> next)
{
    const int shownBefore = int(m_rows.size());
    if (m_rows.empty() != next.empty()) {
        // All rows go or come: removed or inserted, never a reset, so the view keeps its place.
        if (next.empty()) {
            beginRemoveRows({}, 0, shownBefore - 1);
            m_rows.clear();
            endRemoveRows();
        } else {
            beginInsertRows({}, 0, int(next.size()) - 1);
            m_rows = std::move(next);
            endInsertRows();
        }
    } else {
        // Rows follow their board: the rows of the boards kept stay in place, so the list keeps its
        // scroll position, its delegates and the keyboard focus. A kept row may still point into the
        // list before, and is pointed at the new one once the rows are in place.
        std::vector<Row> fresh = next;
        syncKeyedRows(
            m_rows, std::move(next), [](const Row &r) { return r.id; }, LV_ROW_NOTIFIER(*this));
        m_rows = std::move(fresh);
    }
}

void DeviceListModel::setSummaries(std::vector<DeviceSummary> summaries)
{
    const int boardsBefore = boardCount(), shownBefore = shownCount();
    // The rows read the list before until they have been brought to the new one.
    std::vector<DeviceSummary> before = std::exchange(m_all, std::move(summaries));
    showRows(matchingRows());
    if (boardCount() != boardsBefore || shownCount() != shownBefore)
        Q_EMIT countsChanged();
    if (before.size() >= 64)
        freeOffThread(std::move(before));
}

void DeviceListModel::search(const QString &text)
{
    QString key = searchKey(text);
    if (key == m_queryKey)
        return;
    const bool wasSearching = searching();
    m_queryKey = std::move(key);
    const int shownBefore = shownCount();
    showRows(matchingRows());
    if (shownCount() != shownBefore)
        Q_EMIT countsChanged();
    if (searching() != wasSearching)
        Q_EMIT searchingChanged();
}

void DeviceListModel::setChannelUp(bool up)
{
    if (up == m_channelUp)
        return;
    m_channelUp = up;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {OnlineRole});
}
