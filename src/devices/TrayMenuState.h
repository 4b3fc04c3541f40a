#pragma once

#include "core/StateFields.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>
#include <vector>

class AppContext;
class Channel;
class DeviceListState;
class DeviceListStore;

// One relay of a board in the tray's menu.
struct TrayRelay
{
    qint64 id = 0;
    QString key;
    QString label; // as the detail screen names the switch
    bool on = false;

    bool operator==(const TrayRelay &) const = default;
};

// One board of the tray's menu: a submenu of its relays, switchable while the board is online.
struct TrayBoard
{
    qint64 id = 0;
    QString name;
    bool online = false; // the channel is up and the list says the board is connected
    QString entryText;   // the submenu's text: the name, and whether it is offline, in the menu's language
    std::vector<TrayRelay> relays;

    bool operator==(const TrayBoard &) const = default;
};

// The boards of the tray's menu, one row per submenu.
class TrayBoardModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the tray menu state")
public:
    // entryText: the submenu's text, ready for the menu; relays: a list of maps with "relayId", "key",
    // "label" (ready for the menu) and "on".
    enum Role { IdRole = Qt::UserRole + 1, NameRole, OnlineRole, EntryTextRole, RelaysRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the boards to show. The same boards in the same order change only the rows whose content
    // changed (so only their submenus are made again); other boards replace every row. False when
    // nothing changed.
    bool setBoards(std::vector<TrayBoard> boards);
    const std::vector<TrayBoard> &boards() const { return m_boards; }

private:
    std::vector<TrayBoard> m_boards;
};

// The tray: its menu (the account's boards with their relays, and three settings), the notifications of
// a board going offline or coming back, and whether closing the window leaves the program in the tray.
// It is fed by the channel's lists and knows no screen; the page creates it and connects it.
class TrayMenuState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the page")
    Q_PROPERTY(TrayBoardModel *boards READ boards CONSTANT)
    // Someone is signed in: the menu shows the boards and the settings, else only "open" and "quit".
    LV_FIELD(bool, signedIn, SignedIn, false)
    // Boards of the list that the menu leaves out; its last board entry opens the window for them.
    LV_FIELD(int, boardsLeftOut, BoardsLeftOut, 0)
    // The settings as the menu shows them, saved to settings.ini when changed there.
    LV_FIELD(bool, notificationsOn, NotificationsOn, true)
    LV_FIELD(bool, closeToTrayOn, CloseToTrayOn, false)
    LV_FIELD(bool, autostartOn, AutostartOn, false)
    // Why the last change of one of them did not hold (it went back; the line also comes as a
    // notification, the menu being closed by then); empty once a change has been saved.
    LV_FIELD(QString, settingsError, SettingsError, QString())
    // The desktop has a tray and the icon is in it; set by the icon when it is made, and by the tray's
    // placement as the desktop's tray goes and comes back.
    LV_INPUT(bool, available, Available, false)
    // The desktop's notification daemon reads a body as markup, so a body is escaped for it. Qt hands the
    // body on unchanged: on Linux to org.freedesktop.Notifications, whose daemons announce "body-markup"
    // (the usual ones do; the page asks), elsewhere to a notification that shows text.
    LV_INPUT(bool, bodyMarkup, BodyMarkup, kBodyMarkupByDefault)

public:
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    static constexpr bool kBodyMarkupByDefault = true;
#else
    static constexpr bool kBodyMarkupByDefault = false;
#endif
    // The menu's boards at most: a list of thousands of boards is the window's to show.
    static constexpr int kMaxBoards = 50;
    // Changes of one kind in one list told one by one at most; more are told in one notification.
    static constexpr int kMaxNotices = 3;

    TrayMenuState(AppContext &context, Channel &channel, DeviceListState &deviceList,
                  const DeviceListStore &store, QObject *parent = nullptr);

    TrayBoardModel *boards()
    {
        return &m_boards;
    }

    // A list from the channel: the boards whose online state changed since the session's last list are
    // told (not at the session's first list), then the menu follows.
    void listArrived();
    // The menu follows the current list, the channel's state and the session; nothing changes when
    // nothing it shows has.
    void refresh();
    // Closing the window hides it and the program stays in the tray.
    bool keepsRunningOnClose() const
    {
        return closeToTrayOn() && available();
    }

    // A relay's entry: the same command as the detail screen's switch.
    Q_INVOKABLE void setRelay(qint64 id, const QString &key, bool on);
    // A scene run from the menu has ended: its outcome as a notification.
    void tellSceneOutcome(const QString &name, const QString &line);
    // "Open the window" (and the icon itself).
    Q_INVOKABLE void openWindow();
    // "Quit": the program ends without the exit dialog.
    Q_INVOKABLE void quit();
    // The settings' entries.
    Q_INVOKABLE void setNotifications(bool on);
    Q_INVOKABLE void setCloseToTray(bool on);
    Q_INVOKABLE void setAutostart(bool on);

Q_SIGNALS:
    void windowRequested();
    // A notification to show from the icon.
    void notice(const QString &title, const QString &message);

private:
    void noteOnlineChanges();
    void tell(const QStringList &names, const char *oneKey, const char *manyKey);
    // Saves a setting; false when it could not be, and then settingsError and a notification say so.
    bool save(const char *key, bool on);
    void tellNotChanged(const char *messageKey);

    AppContext &m_ctx;
    Channel &m_channel;
    DeviceListState &m_deviceList;
    const DeviceListStore &m_store;
    TrayBoardModel m_boards;
    quint64 m_builtGeneration = ~0ull; // the list, channel state and session the menu shows
    bool m_builtChannelUp = false;
    bool m_builtSignedIn = false;
    QString m_builtLanguage;
    QHash<qint64, bool> m_online;  // each board's "connected" in the session's last list
    quint64 m_onlineEpoch = ~0ull; // the session m_online belongs to
};
