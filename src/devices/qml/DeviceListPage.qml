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

    // Until the cloud's first list arrives the rows are the stored ones, every board offline.
    RowLayout {
        id: connectingLine
        objectName: "connectingLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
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

    ListView {
        id: list
        objectName: "deviceList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: connectingLine.bottom
        anchors.bottom: parent.bottom
        focus: true
        clip: true
        model: screen.s.devices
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
