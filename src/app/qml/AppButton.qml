import QtQuick
import QtQuick.Controls

// A push button that Enter and Return press as well as Space, and screen readers press through the
// accessibility press action; its text is its accessible name. A disabled button answers none of them.
Button {
    id: button
    Accessible.name: text
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
    FlatWithoutShaders { part: button.background; software: button.softwareRendering }
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Accessible.onPressAction: if (enabled) clicked()
}
