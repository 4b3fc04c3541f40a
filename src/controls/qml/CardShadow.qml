import QtQuick

// The soft shadow of a card raised above the page, for a card shown in a window's first frame: a few
// rounded rectangles that grow and fade around the card's outline, a little below it. Material's own
// shadow (an elevation) draws the card into two textures of its size and blurs them, which costs the
// first frame megabytes of memory. Placed before the card, beside it in the same parent.
Item {
    id: shadow

    property Item card: null

    x: card !== null ? card.x : 0
    y: card !== null ? card.y + 2 : 0
    width: card !== null ? card.width : 0
    height: card !== null ? card.height : 0
    visible: card !== null && card.visible

    Repeater {
        model: 6
        delegate: Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -index
            radius: 2 + index
            color: Qt.rgba(0, 0, 0, 0.05 - index * 0.007)
        }
    }
}
