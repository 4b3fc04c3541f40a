/*
 * Serves the device rows to a view and signals what changed as narrowly as it can. The rows are
 * replaced only through the keyed sync, while the channel flag is kept apart from them, so the
 * online state is worked out from both at each read and a channel change leaves the stored rows
 * alone.
 */
#include "devices/DeviceListModel.h"

#include "core/DisplayText.h"
#include "core/MemoryTuning.h"
#include "devices/KeyedRows.h"

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool DeviceListModel::isOnline(int row) const
{
    // Uses at(), which throws for a row outside the list; data() checks the range before it calls
    // here.
    return m_channelUp && m_rows.at(size_t(row)).connected;
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const DeviceSummary &s = m_rows[size_t(index.row())];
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
    return {{IdRole, "deviceId"}, {NameRole, "name"}, {DescriptionRole, "description"}, {OnlineRole, "online"}};
}

void DeviceListModel::setSummaries(std::vector<DeviceSummary> summaries)
{
    // Rows follow their board: a fresh list updates the rows of the boards it keeps in place, so the
    // list keeps its scroll position, its delegates and the keyboard focus.
    std::vector<DeviceSummary> leftOver = syncKeyedRows(
        m_rows, std::move(summaries), [](const DeviceSummary &s) { return s.id; }, LV_ROW_NOTIFIER(*this));
    // A left-over of 64 rows or more is handed away, since freeing it here would hold up the
    // caller; a smaller one is freed on return.
    if (leftOver.size() >= 64)
        freeOffThread(std::move(leftOver));
}

void DeviceListModel::setChannelUp(bool up)
{
    if (up == m_channelUp)
        return;
    m_channelUp = up;
    // An empty model has no first or last row to name. Only OnlineRole is announced, because no
    // other role depends on the channel.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {OnlineRole});
}
