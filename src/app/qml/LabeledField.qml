import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A text field under its label, right to left; the label is the field's accessible name. The field takes
// `initialText` once, when it is created, and reports every edit through `edited`.
ColumnLayout {
    id: root

    property string label
    property string initialText
    property bool password: false
    property int inputMethodHints: Qt.ImhNone
    property alias field: input
    signal edited(string text)
    signal accepted()

    spacing: 2

    Label {
        objectName: root.objectName + "Label"
        Layout.fillWidth: true
        text: root.label
        font.pixelSize: 13
        color: input.activeFocus ? Material.accentColor : Material.secondaryTextColor
        horizontalAlignment: Text.AlignLeft
    }
    TextField {
        id: input
        objectName: root.objectName + "Field"
        Layout.fillWidth: true
        Accessible.name: root.label
        horizontalAlignment: TextInput.AlignLeft
        echoMode: root.password ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.password ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                                        : root.inputMethodHints
        Component.onCompleted: text = root.initialText
        onTextEdited: root.edited(text)
        onAccepted: root.accepted()
    }
}
