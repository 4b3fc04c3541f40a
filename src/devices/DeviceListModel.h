#pragma once

#include "devices/DeviceSummary.h"

#include <memory>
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

    // Brings the rows to a new device list, matched by board id. `source` is the list the summaries were
    // grouped from; `keys` its deviceSearchKeys, when they were made with the summaries. Without them
    // they are made from `source` once a search needs them.
    void setSummaries(std::vector<DeviceSummary> summaries, std::shared_ptr<const DeviceList> source,
                      std::vector<QString> keys = {});
    // A device shows as online only while the channel is up and its summary says "Connected".
    void setChannelUp(bool up);
    // Shows only the boards whose name, description or relay names hold every word typed (see
    // SearchKey.h); the rows that stay keep their place. The first keystroke of a search on a large list
    // makes the boards' search keys on a worker thread, and the rows follow once they are made.
    Q_INVOKABLE void search(const QString &text);
    // The search keys are being made off the UI thread: the rows do not follow the search yet.
    bool makingSearchKeys() const { return m_keysPending; }

    // Every board of the list, whatever the search.
    const std::vector<DeviceSummary> &summaries() const { return m_all; }
    bool isOnline(int row) const;
    int shownCount() const { return int(m_rows.size()); }
    int boardCount() const { return int(m_all.size()); }
    bool searching() const { return !m_queryKey.isEmpty(); }

Q_SIGNALS:
    void countsChanged();
    void searchingChanged();
    // The rows follow the search again (after makingSearchKeys).
    void searchKeysMade();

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
    void showMatchingRows();
    bool haveSearchKeys();

    std::vector<DeviceSummary> m_all;
    std::vector<QString> m_keys; // the search key of each board of m_all, or none while not made
    std::shared_ptr<const DeviceList> m_source; // the list m_all was grouped from
    quint64 m_listSerial = 0; // counts the lists, so that keys for a list before are dropped
    bool m_keysPending = false;
    std::vector<Row> m_rows;
    QString m_queryKey;
    bool m_channelUp = false;
};
