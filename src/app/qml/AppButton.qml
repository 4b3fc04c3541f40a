import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A push button that Enter and Return press as well as Space, and screen readers press through the
// accessibility press action; its text is its accessible name. A disabled button answers none of them.
// The text is shown as it is (a network's name is one), in the style's colours.
Button {
    id: button
    Accessible.name: text
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
    FlatWithoutShaders { part: button.background; software: button.softwareRendering }
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Accessible.onPressAction: if (enabled) clicked()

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
