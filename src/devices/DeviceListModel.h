#pragma once

#include "devices/DeviceSummary.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The rows of the device list: one per device summary, in summary order. A list view shows only the
// rows in sight, so a large account stays smooth.
class DeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the device list state")
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DescriptionRole, OnlineRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to a new device list, matched by board id.
    void setSummaries(std::vector<DeviceSummary> summaries);
    // A device shows as online only while the channel is up and its summary says "Connected".
    void setChannelUp(bool up);

    const std::vector<DeviceSummary> &summaries() const { return m_rows; }
    bool isOnline(int row) const;

private:
    std::vector<DeviceSummary> m_rows;
    bool m_channelUp = false;
};
