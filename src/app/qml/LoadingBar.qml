import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke

// The busy bar: a thin indeterminate bar along the top edge of the window. It lives in the window's
// overlay layer above every popup, so an open dialog never hides it.
ProgressBar {
    id: bar
    objectName: "busyBar"

    property bool shown: false

    anchors.left: parent ? parent.left : undefined
    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    z: 10000
    indeterminate: true
    // Amber, so that it stands out on the blue app bar.
    Material.accent: Material.Amber
    visible: shown
    Accessible.name: qsTrId("loading")
}
