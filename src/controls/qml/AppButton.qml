import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke.Controls

// A push button that Enter and Return press as well as Space, and screen readers press through the
// accessibility press action; its text is its accessible name. A disabled button answers none of them.
// A key presses it when it is let go, and only when the button saw it go down (KeyActivation).
// The text is shown as it is (a network's name is one), in the style's colours.
Button {
    id: button
    Accessible.name: text
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
    FlatWithoutShaders { part: button.background; software: button.softwareRendering || !button.shadowed }

    // False: a raised button keeps its face but casts no shadow. The style draws the shadow from a layer,
    // a texture of the button's size and a shader of its own, which a window's first frame pays for; the
    // secondary buttons beside a raised main one do without.
    property bool shadowed: true
    focusPolicy: Qt.StrongFocus
    Accessible.onPressAction: if (enabled) clicked()

    KeyActivation.onActivated: if (enabled) clicked()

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
