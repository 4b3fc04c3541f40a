import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke.Controls

// A day of the week on a relay's panel: green when the day is set, grey when it is not; a press toggles
// it. While the relay's timer is off it is disabled and paler, and still shows whether the day is set.
// Space, Enter and Return press it, and so does a screen reader's press action; it reads as a checkable
// button named after its day.
Button {
    id: button

    property bool selected: false

    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.onToggleAction: if (enabled) clicked()
    KeyActivation.onActivated: if (enabled) clicked()

    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6

    contentItem: PlainLabel {
        text: button.text
        font.pixelSize: 13
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.selected ? "white" : "#212121"
    }

    background: Rectangle {
        implicitWidth: 52
        implicitHeight: 36
        radius: 4
        color: button.selected ? "#2E7D32" : "#BDBDBD"
        opacity: button.enabled ? 1 : 0.45
        border.width: button.visualFocus ? 2 : 0
        border.color: "#0D47A1"
    }
}
