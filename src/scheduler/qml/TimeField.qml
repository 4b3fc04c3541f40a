import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls

// A time of day under its label. The field takes no typing: a click, Space, Enter or Return, or a screen
// reader's press action asks for the time picker through `activated`; nothing happens while disabled.
ColumnLayout {
    id: root

    property string label
    property string timeText
    signal activated()

    spacing: 2

    function activate() {
        if (root.enabled)
            root.activated()
    }

    PlainLabel {
        objectName: root.objectName + "Label"
        Layout.fillWidth: true
        text: root.label
        font.pixelSize: 13
        color: field.activeFocus ? Material.accentColor : Material.secondaryTextColor
        horizontalAlignment: Text.AlignLeft
    }
    TextField {
        id: field
        objectName: root.objectName + "Field"
        Layout.fillWidth: true
        readOnly: true
        text: root.timeText
        horizontalAlignment: TextInput.AlignLeft
        activeFocusOnTab: true
        Accessible.name: root.label
        Accessible.description: root.timeText
        Accessible.onPressAction: root.activate()
        KeyActivation.onActivated: root.activate()

        MouseArea {
            anchors.fill: parent
            enabled: field.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                field.forceActiveFocus()
                root.activate()
            }
        }
    }
}
