#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

// One relay of the selected board as its switch row shows it.
struct SwitchRow
{
    qint64 id = 0;       // the entry's "Id", sent back to switch it
    QString key;         // the entry's "Key", sent back to switch it
    QString name;        // the entry's "Name": the row's identity across lists
    QString description; // the row's title
    bool on = false;     // "Value" read as a decimal whole number greater than 0, or the state asked for
    bool pending = false; // flipped, and no list has confirmed the new state yet

    bool operator==(const SwitchRow &) const = default;
};

// The switch rows of the device detail screen. A new list updates the rows in place, matched by name, so
// the switch that was just flipped keeps its delegate and the keyboard focus.
class SwitchListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the device detail state")
public:
    enum Role { IdRole = Qt::UserRole + 1, KeyRole, NameRole, DescriptionRole, OnRole, PendingRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<SwitchRow> rows);
    const std::vector<SwitchRow> &rows() const { return m_rows; }

private:
    std::vector<SwitchRow> m_rows;
};
