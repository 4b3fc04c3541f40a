import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Core
import Lumivoke.Controls

// A text field under its label, right to left; the label is the field's accessible name. The field takes
// `initialText` once, when it is created, and reports every edit through `edited`. Bound to a text holder
// (`holder`), it shows the holder's text and writes every edit into it, so emptying the holder empties the
// field. `error` is a message shown under the field (a required field left empty). `leftToRight` keeps a
// text that reads left to right in both languages (a time zone, "+03:30") in that direction.
ColumnLayout {
    id: root

    property string label
    property string initialText
    property string hint
    property string error
    property TextHolder holder: null
    property bool password: false
    // A text of digits and signs alone takes its direction from the keyboard's language, and "+03:30"
    // would read "03:30+": the field leads it with a left-to-right mark, which never reaches the holder
    // nor `edited`.
    property bool leftToRight: false
    property int inputMethodHints: Qt.ImhNone
    property alias field: input
    signal edited(string text)
    signal accepted()

    spacing: 2
    // A holder put in place of another brings its text.
    onHolderChanged: if (holder && typed(input.text) !== holder.text) input.text = shown(holder.text)

    function shown(text: string): string {
        return leftToRight && text.length > 0 && !text.startsWith("\u200E") ? "\u200E" + text : text
    }
    function typed(text: string): string {
        return leftToRight ? text.replace(/\u200E/g, "") : text
    }

    PlainLabel {
        objectName: root.objectName + "Label"
        Layout.fillWidth: true
        text: root.label
        font.pixelSize: 13
        color: root.error.length > 0 ? Material.color(Material.Red)
                                     : input.activeFocus ? Material.accentColor : Material.secondaryTextColor
        horizontalAlignment: Text.AlignLeft
    }
    TextField {
        id: input
        objectName: root.objectName + "Field"
        Layout.fillWidth: true
        Accessible.name: root.label
        Accessible.description: root.error
        placeholderText: root.hint
        horizontalAlignment: TextInput.AlignLeft
        echoMode: root.password ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.password ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                                        : root.inputMethodHints
        Component.onCompleted: text = root.shown(root.holder ? root.holder.text : root.initialText)
        onTextEdited: {
            if (root.shown(text) !== text) {
                const at = cursorPosition
                text = root.shown(text)
                cursorPosition = at + 1
            }
            const typed = root.typed(text)
            if (root.holder)
                root.holder.text = typed
            root.edited(typed)
        }
        // Enter and Return go on when they are let go, never with their repeats (KeyActivation).
        KeyActivation.space: false
        KeyActivation.onActivated: root.accepted()

        Connections {
            target: root.holder
            function onTextChanged() {
                if (root.typed(input.text) !== root.holder.text)
                    input.text = root.shown(root.holder.text)
            }
        }
    }
    PlainLabel {
        objectName: root.objectName + "Error"
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        visible: root.error.length > 0
        text: root.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
        color: Material.color(Material.Red)
        horizontalAlignment: Text.AlignLeft
    }
}
