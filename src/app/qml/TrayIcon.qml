pragma ComponentBehavior: Bound
import QtQuick
import Qt.labs.platform as Platform
import Lumivoke.Devices
import Lumivoke

// The program's icon in the desktop's tray (a StatusNotifierItem on Linux, the notification area on
// Windows) with its menu: open the window, the scenes, a submenu per board with its relays, the three
// settings, quit.
// Its state is Router.tray; notifications of boards going offline or coming back are shown from here.
Platform.SystemTrayIcon {
    id: trayIcon
    objectName: "trayIcon"

    readonly property TrayMenuState s: Router.tray

    visible: true
    icon.source: "qrc:/Lumivoke/logo.png"
    tooltip: qsTrId("appTitle")

    // Known once, when the icon is made: whether the desktop has a tray to put it in.
    Component.onCompleted: s.available = available
    onActivated: reason => {
        if (reason === Platform.SystemTrayIcon.Trigger)
            s.openWindow()
    }

    // The icon takes no children: the handler of the notifications is held by a property.
    readonly property Connections notices: Connections {
        target: trayIcon.s
        function onNotice(title: string, message: string) {
            trayIcon.showMessage(title, message)
        }
    }

    // The scenes' submenu after the menu's first two entries, shown while there are scenes: a click runs
    // one, and its outcome comes as a notification.
    readonly property TraySubmenus sceneMenu: TraySubmenus {
        menu: trayMenu
        model: Router.scenes.trayScenes
        offset: 2
        delegate: Platform.Menu {
            id: scenes
            required property bool shown
            required property var entries

            title: qsTrId("scenes")
            visible: shown

            Instantiator {
                model: scenes.entries
                delegate: Platform.MenuItem {
                    required property var modelData
                    // The scene's name, ready for the menu.
                    text: modelData.label
                    enabled: !modelData.running
                    onTriggered: Router.scenes.runFromTray(modelData.index)
                }
                onObjectAdded: (index, object) => scenes.insertItem(index, object)
                onObjectRemoved: (index, object) => scenes.removeItem(object)
            }
        }
    }

    // One submenu per board, after the scenes' submenu (whichever of the two is made first).
    readonly property TraySubmenus boardMenus: TraySubmenus {
        menu: trayMenu
        model: trayIcon.s.boards
        offset: 2 + trayIcon.sceneMenu.count
        delegate: Platform.Menu {
            id: board
            // The board's name (and "offline"), ready for the menu: shown as it is.
            required property string entryText
            required property bool online
            required property var relays

            title: entryText

            Instantiator {
                model: board.relays
                delegate: Platform.MenuItem {
                    required property var modelData
                    // The relay's name, ready for the menu.
                    text: modelData.label
                    checkable: true
                    // The relay as the last list says; a click only asks for the change.
                    checked: modelData.on
                    enabled: board.online
                    onTriggered: {
                        trayIcon.s.setRelay(modelData.relayId, modelData.key, checked)
                        checked = Qt.binding(() => modelData.on)
                    }
                }
                onObjectAdded: (index, object) => board.insertItem(index, object)
                onObjectRemoved: (index, object) => board.removeItem(object)
            }
        }
    }

    menu: Platform.Menu {
        id: trayMenu

        Platform.MenuItem {
            text: qsTrId("trayOpen")
            onTriggered: trayIcon.s.openWindow()
        }
        Platform.MenuSeparator {
            visible: trayIcon.s.signedIn
        }
        Platform.MenuItem {
            visible: trayIcon.s.signedIn && trayIcon.s.boardsLeftOut > 0
            text: qsTrId("trayMore").replace("{count}", trayIcon.s.boardsLeftOut)
            onTriggered: trayIcon.s.openWindow()
        }
        Platform.MenuSeparator {
            visible: trayIcon.s.signedIn
        }
        Platform.MenuItem {
            visible: trayIcon.s.signedIn
            text: qsTrId("trayNotifications")
            checkable: true
            checked: trayIcon.s.notificationsOn
            onTriggered: {
                trayIcon.s.setNotifications(checked)
                checked = Qt.binding(() => trayIcon.s.notificationsOn)
            }
        }
        Platform.MenuItem {
            visible: trayIcon.s.signedIn
            text: qsTrId("trayCloseToTray")
            checkable: true
            checked: trayIcon.s.closeToTrayOn
            onTriggered: {
                trayIcon.s.setCloseToTray(checked)
                checked = Qt.binding(() => trayIcon.s.closeToTrayOn)
            }
        }
        Platform.MenuItem {
            visible: trayIcon.s.signedIn
            text: qsTrId("trayAutostart")
            checkable: true
            checked: trayIcon.s.autostartOn
            onTriggered: {
                trayIcon.s.setAutostart(checked)
                checked = Qt.binding(() => trayIcon.s.autostartOn)
            }
        }
        Platform.MenuSeparator {
            visible: trayIcon.s.signedIn
        }
        Platform.MenuItem {
            text: qsTrId("trayQuit")
            onTriggered: trayIcon.s.quit()
        }
    }
}
