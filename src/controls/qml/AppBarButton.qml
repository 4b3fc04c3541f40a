import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke.Controls

// An icon button of the app bar with its tooltip; the tooltip text is also its accessible name.
ToolButton {
    id: button

    property string glyph: "plus"
    property string tip

    Accessible.name: tip
    Accessible.onPressAction: clicked()
    KeyActivation.onActivated: clicked()
    ToolTip.text: tip
    ToolTip.visible: (hovered || visualFocus) && tip.length > 0
    ToolTip.delay: 500
    focusPolicy: Qt.StrongFocus

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        CircleIcon {
            anchors.centerIn: parent
            glyph: button.glyph
            color: button.Material.foreground
        }
    }
}
