import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke

// The device detail screen: the connection status line and one switch row per relay.
FocusScope {
    id: screen
    objectName: "viewDeviceDetail"

    implicitHeight: content.implicitHeight + 32
    focus: true
    readonly property DeviceDetailState s: MyHomePageState.deviceDetail
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 4

        RowLayout {
            objectName: "statusLine"
            spacing: 8
            Layout.fillWidth: true
            Layout.bottomMargin: 8

            Rectangle {
                objectName: "statusDot"
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                radius: 6
                color: MyHomePageState.deviceConnected ? "#2E7D32" : "#C62828"
            }
            Label {
                objectName: "statusText"
                Layout.fillWidth: true
                text: MyHomePageState.tr(MyHomePageState.deviceConnected ? "connected" : "disConnected")
                font.pixelSize: 15
                horizontalAlignment: Text.AlignLeft
            }
        }

        Repeater {
            model: screen.s.switches
            delegate: SwitchDelegate {
                id: switchRow
                required property real switchId
                required property string switchKey
                required property string description
                required property bool on
                required property bool pending
                objectName: "switchRow_" + switchId
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                text: description
                Accessible.name: text
                // Shows the relay as the last device list says; a flip only asks for the change.
                checked: on
                // A flipped relay waits for the list that confirms it: shown as asked, not switchable,
                // with a small busy sign. It keeps the keyboard focus.
                checkable: !pending
                opacity: pending ? 0.6 : 1
                Accessible.description: pending ? MyHomePageState.tr("loading") : ""
                onToggled: {
                    screen.s.onSwitchChaged(switchId, switchKey, checked)
                    checked = Qt.binding(() => switchRow.on)
                }
                FlatWithoutShaders { part: switchRow.indicator.handle; software: screen.softwareRendering }
                function flip() {
                    if (!checkable)
                        return
                    toggle()
                    toggled()
                }
                Keys.onReturnPressed: flip()
                Keys.onEnterPressed: flip()
                Accessible.onPressAction: flip()
                Accessible.onToggleAction: flip()

                BusyIndicator {
                    objectName: "switchPending"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: switchRow.indicator.right
                    anchors.leftMargin: 4
                    width: 20
                    height: 20
                    running: switchRow.pending
                    visible: running
                    Accessible.ignored: true
                }
            }
        }
    }
}
