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
            model: MyHomePageState.selectedSwitches
            delegate: SwitchDelegate {
                id: switchRow
                required property var modelData
                objectName: "switchRow_" + modelData.id
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                text: modelData.description
                Accessible.name: text
                // Shows the relay as the last device list says; a flip only asks for the change.
                checked: modelData.on
                onToggled: {
                    MyHomePageState.run("onSwitchChaged", { id: modelData.id, key: modelData.key, value: checked })
                    checked = Qt.binding(() => modelData.on)
                }
                FlatWithoutShaders { part: switchRow.indicator.handle; software: screen.softwareRendering }
                Keys.onReturnPressed: { toggle(); toggled() }
                Keys.onEnterPressed: { toggle(); toggled() }
            }
        }
    }
}
