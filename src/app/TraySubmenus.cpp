/*
 * Keeps a run of submenus inside a menu in step with the rows of a model. The setters take the old
 * submenus out, store the new value and rebuild through remake(), which makes nothing until the
 * queued step of componentComplete() has run and menu, delegate and model are there. Inserted,
 * removed or moved rows and a reset rebuild the whole run, while changed data is only written into
 * the submenus that exist.
 */
#include "app/TraySubmenus.h"

#include <QAbstractItemModel>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>

Q_LOGGING_CATEGORY(lcTraySubmenus, "lumivoke.tray")

TraySubmenus::~TraySubmenus()
{
    clear();
}

void TraySubmenus::setMenu(QObject *menu)
{
    if (m_menu == menu)
        return;
    // Before m_menu changes: removal goes through m_menu, so the old submenus must leave the menu
    // that holds them.
    clear();
    m_menu = menu;
    Q_EMIT menuChanged();
    remake();
}

void TraySubmenus::setDelegate(QQmlComponent *delegate)
{
    if (m_delegate == delegate)
        return;
    clear();
    m_delegate = delegate;
    Q_EMIT delegateChanged();
    remake();
}

void TraySubmenus::setModel(const QVariant &value)
{
    // A value that is no item model becomes null, which leaves the menu without submenus.
    auto *model = qobject_cast<QAbstractItemModel *>(value.value<QObject *>());
    if (m_model == model)
        return;
    clear();
    // The old model may live on; its signals must no longer rebuild or update submenus made from
    // another model.
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        // Rows come and go a few at a time in a menu of at most a few dozen boards: they are made again.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            m_modelConnections << connect(model, signal, this, &TraySubmenus::remake);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsMoved, this, &TraySubmenus::remake);
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, &TraySubmenus::remake);
        m_modelConnections << connect(
            model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                update(from.row(), to.row(), roles);
            });
    }
    Q_EMIT modelChanged();
    remake();
}

void TraySubmenus::setOffset(int offset)
{
    if (m_offset == offset)
        return;
    clear();
    m_offset = offset;
    Q_EMIT offsetChanged();
    remake();
}

void TraySubmenus::componentComplete()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_ready = true;
            remake();
        },
        Qt::QueuedConnection);
}

// The pointers are guarded, so a submenu destroyed elsewhere is skipped. Deletion is deferred to
// the event loop, after the menu has let go of the submenu.
void TraySubmenus::clear()
{
    const bool had = !m_submenus.empty();
    for (const QPointer<QObject> &submenu : m_submenus) {
        if (!submenu)
            continue;
        call("removeMenu", submenu);
        submenu->deleteLater();
    }
    m_submenus.clear();
    if (had)
        Q_EMIT countChanged();
}

void TraySubmenus::remake()
{
    clear();
    // The setters run in any order while QML fills in the properties; until the last piece is
    // there, their calls end here with an empty menu.
    if (!m_ready || !m_menu || !m_delegate || !m_model || m_delegate->isLoading())
        return;
    QQmlContext *context = m_delegate->creationContext();
    const int rows = m_model->rowCount();
    m_submenus.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        QObject *submenu = m_delegate->beginCreate(context);
        if (!submenu) {
            qCWarning(lcTraySubmenus) << "a submenu could not be made:" << m_delegate->errorString();
            // Stopping, rather than skipping the row, keeps position n in m_submenus equal to row
            // n, which update() relies on.
            break;
        }
        submenu->setParent(this);
        // Initial properties can only be given between beginCreate() and completeCreate().
        m_delegate->setInitialProperties(submenu, rowProperties(submenu, row));
        // In the menu before it is complete, so that it is made as a part of the menu.
        call("insertMenu", submenu, m_offset + row);
        m_delegate->completeCreate();
        m_submenus.emplace_back(submenu);
    }
    if (!m_submenus.empty())
        Q_EMIT countChanged();
}

void TraySubmenus::update(int first, int last, const QList<int> &roles)
{
    // Bounded by the submenus too, since there may be fewer than rows: with 3 made, a change of
    // rows 2 to 5 writes only row 2.
    for (int row = first; row <= last && row < int(m_submenus.size()); ++row) {
        QObject *submenu = m_submenus[size_t(row)];
        if (!submenu)
            continue;
        const QVariantMap properties = rowProperties(submenu, row, roles);
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            QQmlProperty::write(submenu, it.key(), it.value());
    }
}

// The row's roles that `submenu` has a property for, by their names; those of `roles` only when it is
// not empty.
QVariantMap TraySubmenus::rowProperties(const QObject *submenu, int row, const QList<int> &roles) const
{
    QVariantMap properties;
    const QModelIndex index = m_model->index(row, 0);
    const QHash<int, QByteArray> names = m_model->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if ((roles.isEmpty() || roles.contains(it.key())) &&
            submenu->metaObject()->indexOfProperty(it.value().constData()) >= 0)
            properties.insert(QString::fromUtf8(it.value()), m_model->data(index, it.key()));
    return properties;
}

// Calls the menu's insertMenu(index, submenu) or removeMenu(submenu). Their parameter is Qt's own menu
// type, which has no public header: the method is found by name and handed the object as it is.
bool TraySubmenus::call(const char *method, QObject *submenu, int index)
{
    if (!m_menu)
        return false;
    const QMetaObject *meta = m_menu->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.name() != method)
            continue;
        // The submenu is the last parameter of both methods. The type name is kept in a local
        // because the argument holds only a pointer to it during the call.
        const QByteArray type = m.parameterTypes().constLast();
        const QGenericArgument menuArgument(type.constData(), &submenu);
        // The default index of -1 selects the form without a position, as removeMenu needs it.
        const bool called =
            index >= 0 ? m.invoke(m_menu, Q_ARG(int, index), menuArgument) : m.invoke(m_menu, menuArgument);
        if (called)
            return true;
    }
    qCWarning(lcTraySubmenus) << "the tray's menu did not take" << method;
    return false;
}
