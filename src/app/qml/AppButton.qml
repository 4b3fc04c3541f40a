import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A push button that Enter and Return press as well as Space, and screen readers press through the
// accessibility press action; its text is its accessible name. A disabled button answers none of them.
// A key presses it when it is let go, as Space does and as a mouse button does, and only when the button
// saw it go down: a page or a dialog that the button opens never gets the key's repeats or its release,
// and a key held down before the button had the keyboard presses nothing. A held key presses it once.
// The text is shown as it is (a network's name is one), in the style's colours.
Button {
    id: button
    Accessible.name: text
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
    FlatWithoutShaders { part: button.background; software: button.softwareRendering }
    focusPolicy: Qt.StrongFocus
    Accessible.onPressAction: if (enabled) clicked()

    // The key whose press the button saw, until it is let go; 0 for none.
    property int heldKey: 0
    onActiveFocusChanged: if (!activeFocus) heldKey = 0
    onEnabledChanged: if (!enabled) heldKey = 0

    function pressKey(key: int): bool {
        return key === Qt.Key_Space || key === Qt.Key_Return || key === Qt.Key_Enter
    }
    Keys.onPressed: event => {
        if (!button.pressKey(event.key))
            return
        if (event.isAutoRepeat) {
            event.accepted = true // a held key presses once; and Space's repeats must not press it anew
            return
        }
        button.heldKey = event.key
        // Space goes on to the button's own handling, which shows it pressed and clicks on the release.
        event.accepted = event.key !== Qt.Key_Space
    }
    Keys.onReleased: event => {
        if (!button.pressKey(event.key))
            return
        const seen = button.heldKey === event.key && !event.isAutoRepeat
        if (!event.isAutoRepeat)
            button.heldKey = 0
        if (seen && event.key === Qt.Key_Space)
            return // the button's own handling clicks
        event.accepted = true
        if (seen && button.enabled)
            button.clicked()
    }

    contentItem: PlainLabel {
        text: button.text
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !button.enabled ? button.Material.hintTextColor
             : button.flat && button.highlighted ? button.Material.accentColor
             : button.highlighted ? button.Material.primaryHighlightedTextColor : button.Material.foreground
    }
}
