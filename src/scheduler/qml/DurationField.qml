import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Core
import Lumivoke.Controls
import Lumivoke.Scheduler

// A duration in minutes under its label, bound to a text holder both ways: it shows the holder's text and
// every edit goes back to it. It keeps only the digits of whatever is typed or pasted ("1a2" becomes 12).
ColumnLayout {
    id: root

    property string label
    property TextHolder holder: null
    property SchedulerState screenState: null

    spacing: 2

    PlainLabel {
        objectName: root.objectName + "Label"
        Layout.fillWidth: true
        text: root.label
        font.pixelSize: 13
        color: field.activeFocus ? Material.accentColor : Material.secondaryTextColor
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
    TextField {
        id: field
        objectName: root.objectName + "Field"
        Layout.fillWidth: true
        horizontalAlignment: TextInput.AlignLeft
        inputMethodHints: Qt.ImhDigitsOnly
        activeFocusOnTab: true
        Accessible.name: root.label
        Accessible.onPressAction: forceActiveFocus()
        Component.onCompleted: text = root.holder ? root.holder.text : ""
        onTextEdited: {
            const digits = root.screenState.digitsOnly(text)
            if (digits !== text) {
                const cursor = Math.max(0, cursorPosition - (text.length - digits.length))
                text = digits
                cursorPosition = Math.min(cursor, digits.length)
            }
            if (root.holder)
                root.holder.text = digits
        }

        Connections {
            target: root.holder
            function onTextChanged() {
                if (field.text !== root.holder.text)
                    field.text = root.holder.text
            }
        }
    }
}
