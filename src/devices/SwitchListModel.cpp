/*
 * Hands the stored switch rows to a view role by role, and merges each new list into them by name.
 */
#include "devices/SwitchListModel.h"

#include "core/DisplayText.h"
#include "devices/KeyedRows.h"

int SwitchListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SwitchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const SwitchRow &r = m_rows[size_t(index.row())];
    switch (role) {
    case IdRole:
        return r.id;
    case KeyRole:
        return r.key;
    case NameRole:
        return r.name;
    case Qt::DisplayRole:
    case DescriptionRole:
        // Only the text handed out here is bounded; the stored row keeps the description as it
        // came.
        return boundedForDisplay(r.description);
    case OnRole:
        return r.on;
    case PendingRole:
        return r.pending;
    }
    return {};
}

QHash<int, QByteArray> SwitchListModel::roleNames() const
{
    return {{IdRole, "switchId"}, {KeyRole, "switchKey"}, {NameRole, "name"}, {DescriptionRole, "description"},
            {OnRole, "on"}, {PendingRole, "pending"}};
}

void SwitchListModel::setRows(std::vector<SwitchRow> rows)
{
    syncKeyedRows(m_rows, std::move(rows), [](const SwitchRow &r) { return r.name; }, LV_ROW_NOTIFIER(*this));
}
