#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The tray menu's submenus, one per row of a model, each made from `delegate` with the row's roles as its
// properties and put into `menu` at `offset` + row.
//
// Qt.labs.platform's Instantiator would do the same, but it completes a submenu before the menu takes it,
// and a submenu completed on its own asks the platform for a native menu of its own, which Linux does not
// have: Qt says so on standard error, and only then gives it the menu it joins. Here a submenu joins the
// menu between the start and the end of its making, so it gets its part of the tray's menu at once.
class TraySubmenus : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject *menu READ menu WRITE setMenu NOTIFY menuChanged)
    Q_PROPERTY(QQmlComponent *delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    // A QAbstractItemModel (a variant: QML's tools do not know the model classes as types).
    Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int offset READ offset WRITE setOffset NOTIFY offsetChanged)
    // The submenus in the menu now: the offset of the submenus that follow these.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QObject::QObject;
    ~TraySubmenus() override;

    QObject *menu() const { return m_menu; }
    void setMenu(QObject *menu);
    QQmlComponent *delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent *delegate);
    QVariant model() const { return QVariant::fromValue<QObject *>(m_model.data()); }
    void setModel(const QVariant &model);
    int offset() const { return m_offset; }
    void setOffset(int offset);
    int count() const { return int(m_submenus.size()); }

    void classBegin() override {}
    // Once the menu is complete too (at the next turn of the event loop): its own part of the tray's
    // menu is made by then.
    void componentComplete() override;

Q_SIGNALS:
    void menuChanged();
    void delegateChanged();
    void modelChanged();
    void offsetChanged();
    void countChanged();

private:
    void remake();
    void clear();
    void update(int first, int last, const QList<int> &roles);
    QVariantMap rowProperties(const QObject *submenu, int row, const QList<int> &roles = {}) const;
    bool call(const char *method, QObject *submenu, int index = -1);

    QPointer<QObject> m_menu;
    QPointer<QQmlComponent> m_delegate;
    QPointer<QAbstractItemModel> m_model;
    int m_offset = 0;
    bool m_ready = false;
    std::vector<QPointer<QObject>> m_submenus; // one per row, in the rows' order
    QList<QMetaObject::Connection> m_modelConnections;
};
