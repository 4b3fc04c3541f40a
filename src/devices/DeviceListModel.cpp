#include "devices/DeviceListModel.h"

#include "core/BackgroundWork.h"
#include "core/DisplayText.h"
#include "core/MemoryTuning.h"
#include "devices/KeyedRows.h"
#include "devices/SearchKey.h"

#include <QFuture>

namespace {

// From this many boards on, the keys a search starts without are made off the UI thread (at 30,000
// boards they take longer than a frame).
constexpr size_t kKeysInBackgroundFrom = 2000;

} // namespace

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
    if (m_queryKey.isEmpty() || m_keys.size() != m_all.size()) {
        rows.reserve(m_all.size());
        for (const DeviceSummary &s : m_all)
            rows.push_back({s.id, &s});
        return rows;
    }
    rows.reserve(64);
    for (size_t i = 0; i < m_all.size(); ++i) {
        if (matchesSearch(m_keys[i], m_queryKey))
            rows.push_back({m_all[i].id, &m_all[i]});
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

// Whether the rows can follow the search now. Keys of a small list are made at once; those of a large one
// on a worker thread, which reads its own reference to the list (the store may move on meanwhile).
bool DeviceListModel::haveSearchKeys()
{
    if (m_keys.size() == m_all.size())
        return true;
    if (!m_source || m_source->empty()) {
        m_keys.assign(m_all.size(), QString());
        return true;
    }
    if (m_all.size() < kKeysInBackgroundFrom) {
        m_keys = deviceSearchKeys(*m_source);
        return true;
    }
    if (m_keysPending)
        return false;
    m_keysPending = true;
    const quint64 serial = m_listSerial;
    runInBackground([source = m_source] {
        return deviceSearchKeys(*source);
    }).then(this, [this, serial](std::vector<QString> keys) {
        if (serial != m_listSerial)
            return; // made for a list before; the new one came with its own
        m_keysPending = false;
        m_keys = std::move(keys);
        showMatchingRows();
        Q_EMIT searchKeysMade();
    });
    return false;
}

void DeviceListModel::showMatchingRows()
{
    const int shownBefore = shownCount();
    showRows(matchingRows());
    if (shownCount() != shownBefore)
        Q_EMIT countsChanged();
}

void DeviceListModel::setSummaries(std::vector<DeviceSummary> summaries,
                                   std::shared_ptr<const DeviceList> source, std::vector<QString> keys)
{
    const int boardsBefore = boardCount(), shownBefore = shownCount();
    // The rows read the list before until they have been brought to the new one.
    std::vector<DeviceSummary> before = std::exchange(m_all, std::move(summaries));
    std::vector<QString> keysBefore = std::exchange(m_keys, std::move(keys));
    std::shared_ptr<const DeviceList> sourceBefore = std::exchange(m_source, std::move(source));
    ++m_listSerial;
    const bool wasPending = std::exchange(m_keysPending, false);
    // A list that comes while a search is typed came with its keys, unless the search started while it
    // was being read: they are made now.
    if (searching() && m_keys.size() != m_all.size())
        m_keys = m_source ? deviceSearchKeys(*m_source) : std::vector<QString>(m_all.size());
    showRows(matchingRows());
    if (boardCount() != boardsBefore || shownCount() != shownBefore)
        Q_EMIT countsChanged();
    if (wasPending)
        Q_EMIT searchKeysMade();
    if (before.size() >= 64)
        freeOffThread(std::make_tuple(std::move(before), std::move(keysBefore), std::move(sourceBefore)));
}

void DeviceListModel::search(const QString &text)
{
    QString key = searchKey(text);
    if (key == m_queryKey)
        return;
    const bool wasSearching = searching();
    m_queryKey = std::move(key);
    // Until the keys are made the rows stay as they are.
    if (!searching() || haveSearchKeys())
        showMatchingRows();
    if (searching() != wasSearching)
        Q_EMIT searchingChanged();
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
