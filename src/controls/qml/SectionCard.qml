import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A card that sets one section of a screen apart; its children are laid out top to bottom.
Pane {
    id: card
    default property alias content: column.data
    Layout.fillWidth: true
    padding: 16
    Material.elevation: 2
    Material.background: "white"
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
    FlatWithoutShaders { part: card.background; software: card.softwareRendering }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8
    }
}
