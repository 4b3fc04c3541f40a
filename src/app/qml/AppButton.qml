import QtQuick
import QtQuick.Controls

// A push button that Enter and Return press as well as Space; its text is its accessible name.
Button {
    Accessible.name: text
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
