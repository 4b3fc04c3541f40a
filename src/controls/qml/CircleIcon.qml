import QtQuick
import QtQuick.Shapes

// An outlined circle holding a plus sign ("plus") or a left-pointing arrow ("back"), drawn in place
// because no icon theme is installed.
Item {
    id: icon

    property string glyph: "plus"
    property color color: "white"

    implicitWidth: 24
    implicitHeight: 24

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: width / 2
        color: "transparent"
        border.color: icon.color
        border.width: 2
    }

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            strokeColor: icon.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(icon.width / 24, icon.height / 24)
            PathSvg {
                path: icon.glyph === "back" ? "M 17 12 L 7.5 12 M 11.5 8 L 7.5 12 L 11.5 16"
                                            : "M 12 7.5 L 12 16.5 M 7.5 12 L 16.5 12"
            }
        }
    }
}
