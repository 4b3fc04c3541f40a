#pragma once

#include "devices/DeviceSummary.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The rows of the device list: one per device summary that matches the search, in summary order. A list
// view shows only the rows in sight, so a large account stays smooth.
class DeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the device list state")
    // The rows shown, and the boards of the list.
    Q_PROPERTY(int shownCount READ shownCount NOTIFY countsChanged)
    Q_PROPERTY(int boardCount READ boardCount NOTIFY countsChanged)
    // A search is typed: the rows are the boards that match it.
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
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
    // Shows only the boards whose name, description or relay names hold every word typed (see
    // SearchKey.h); the rows that stay keep their place.
    Q_INVOKABLE void search(const QString &text);

    // Every board of the list, whatever the search.
    const std::vector<DeviceSummary> &summaries() const { return m_all; }
    bool isOnline(int row) const;
    int shownCount() const { return int(m_rows.size()); }
    int boardCount() const { return int(m_all.size()); }
    bool searching() const { return !m_queryKey.isEmpty(); }

Q_SIGNALS:
    void countsChanged();
    void searchingChanged();

private:
    // One row: a board of m_all.
    struct Row
    {
        qint64 id;
        const DeviceSummary *summary;
        bool operator==(const Row &o) const
        {
            return id == o.id && (summary == o.summary || *summary == *o.summary);
        }
    };
    std::vector<Row> matchingRows() const;
    void showRows(std::vector<Row> next);

    std::vector<DeviceSummary> m_all;
    std::vector<Row> m_rows;
    QString m_queryKey;
    bool m_channelUp = false;
};
