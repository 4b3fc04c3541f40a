pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Devices
import Lumivoke

// The device list. It takes exactly the visible area of the page body and scrolls by itself, so that
// rows exist only for the devices in sight: an account may hold thousands of boards.
FocusScope {
    id: screen
    objectName: "viewDevices"

    // No height of its own: the page gives it the visible area.
    implicitHeight: 0
    focus: true
    readonly property DeviceListState s: Router.deviceList
    readonly property DeviceListModel devices: s.devices

    // Each visit starts with every board shown.
    Component.onCompleted: devices.search("")

    // Find as you type: by the boards' names, descriptions and relay names. Ctrl+F comes here, Escape
    // empties the field (and goes back as anywhere else once it is empty).
    Shortcut {
        // Qt 6.4's qmllint does not resolve StandardKey (a value type's enum) and takes it for unqualified.
        sequences: [StandardKey.Find] // qmllint disable unqualified
        onActivated: searchField.field.forceActiveFocus(Qt.ShortcutFocusReason)
    }
    LabeledField {
        id: searchField
        objectName: "search"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        label: qsTrId("searchDevices")
        onEdited: text => screen.devices.search(text)
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
                                                           && searchField.field.text.length > 0
        Keys.onEscapePressed: {
            searchField.field.clear()
            screen.devices.search("")
        }
    }

    // Until the cloud's first list arrives the rows are the stored ones, every board offline.
    RowLayout {
        id: connectingLine
        objectName: "connectingLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchField.bottom
        anchors.margins: visible ? 8 : 0
        height: visible ? implicitHeight : 0
        visible: screen.s.connecting
        spacing: 8

        BusyIndicator {
            objectName: "connectingIndicator"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            running: connectingLine.visible
            Accessible.ignored: true
        }
        PlainLabel {
            objectName: "connectingText"
            Layout.fillWidth: true
            text: qsTrId("connectingToServer")
            color: Material.secondaryTextColor
            horizontalAlignment: Text.AlignLeft
        }
    }

    // While a search is typed: how many boards it shows, or that it shows none.
    PlainLabel {
        id: searchLine
        objectName: "searchLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: connectingLine.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        bottomPadding: 8
        visible: screen.devices.searching
        text: screen.devices.shownCount === 0
              ? qsTrId("searchNoDevices")
              : qsTrId("searchCount").arg(screen.devices.shownCount).arg(screen.devices.boardCount)
        font.pixelSize: 13
        color: Material.secondaryTextColor
        horizontalAlignment: Text.AlignLeft
    }

    ListView {
        id: list
        objectName: "deviceList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchLine.visible ? searchLine.bottom : connectingLine.bottom
        anchors.bottom: parent.bottom
        focus: true
        clip: true
        model: screen.devices
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        ScrollBar.vertical: ScrollBar { }
        Accessible.role: Accessible.List
        Accessible.name: qsTrId("devices")

        delegate: ItemDelegate {
            id: row
            required property int index
            required property real deviceId
            required property string name
            required property string description
            required property bool online

            objectName: "deviceRow_" + deviceId
            width: ListView.view.width
            focusPolicy: Qt.StrongFocus
            text: name
            Accessible.name: name
            Accessible.description: description

            onClicked: screen.s.openDevice(deviceId)
            KeyActivation.onActivated: clicked()
            Accessible.onPressAction: clicked()
            // A row reached with Tab becomes the current one, so the list scrolls it into sight.
            onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index

            contentItem: RowLayout {
                spacing: 16

                Rectangle {
                    objectName: "badge"
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 20
                    color: row.online ? "#2E7D32" : "#C62828"

                    PlainLabel {
                        objectName: "badgeText"
                        anchors.centerIn: parent
                        text: row.online ? "On" : "Off"
                        color: "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    PlainLabel {
                        objectName: "deviceName"
                        Layout.fillWidth: true
                        text: row.name
                        font.pixelSize: 16
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    PlainLabel {
                        objectName: "deviceDescription"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: row.description
                        font.pixelSize: 13
                        color: Material.secondaryTextColor
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }
        }
    }
}
