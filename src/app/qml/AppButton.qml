import QtQuick
import QtQuick.Controls

// A push button that Enter and Return press as well as Space, and screen readers press through the
// accessibility press action; its text is its accessible name.
Button {
    id: button
    Accessible.name: text
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
    FlatWithoutShaders { part: button.background; software: button.softwareRendering }
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.onPressAction: clicked()
}
