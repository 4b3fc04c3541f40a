#pragma once

#include "devices/Scene.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

// One scene of the scenes screen's list.
struct SceneRow
{
    QString name;
    int relayCount = 0;
    bool running = false;
    QString outcome; // the line of its last run in this session, or empty

    bool operator==(const SceneRow &) const = default;
};

// The scenes of the account, in the order they were made.
class SceneListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the scenes state")
public:
    // menuText: the name ready for the tray's menu (shown as it is).
    enum Role { NameRole = Qt::UserRole + 1, RelayCountRole, RunningRole, OutcomeRole, MenuTextRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<SceneRow> rows);
    const std::vector<SceneRow> &rows() const { return m_rows; }

private:
    std::vector<SceneRow> m_rows;
};

// The tray's scenes submenu: always one row, so that the submenus after it keep their place in the menu;
// it shows while an account with scenes is signed in. entries: maps with the scene's "index" and its
// "label" ready for the menu, and whether it is "running".
class SceneTrayModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the scenes state")
public:
    enum Role { ShownRole = Qt::UserRole + 1, EntriesRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Changes the row only when what it shows changed.
    void setScenes(bool shown, const std::vector<SceneRow> &rows);

private:
    bool m_shown = false;
    QVariantList m_entries;
};

// One relay of the account in the scene editor's picker.
struct PickerRow
{
    qint64 boardId = 0;
    qint64 relayId = 0;
    QString boardName;
    QString relayLabel;
    bool online = false;    // the board is connected, as the list says
    bool currentOn = false; // the relay's state in the list
    bool chosen = false;    // part of the scene being edited
    bool targetOn = false;  // the state the scene sets it to
    bool inList = true;     // false: chosen in the scene, but the relay is no longer on the account

    bool operator==(const PickerRow &) const = default;
};

// The relays the picker shows: those whose board name or relay label hold every word of the filter,
// kept in place (rows removed and inserted, never reset) as the filter or the list changes.
class SceneRelayModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the scenes state")
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownCountChanged)
public:
    enum Role {
        BoardIdRole = Qt::UserRole + 1,
        RelayIdRole,
        BoardNameRole,
        RelayLabelRole,
        OnlineRole,
        CurrentOnRole,
        ChosenRole,
        TargetOnRole,
        InListRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int shownCount() const { return int(m_rows.size()); }

    // Every relay the picker can show, each with its search key, and the filter's search key.
    void setRows(std::vector<PickerRow> all, std::vector<QString> keys, const QString &filterKey);
    const std::vector<PickerRow> &rows() const { return m_rows; }

Q_SIGNALS:
    void shownCountChanged();

private:
    std::vector<PickerRow> m_rows;
};
