import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A message line under a button, in small text; takes no room while empty.
PlainLabel {
    Layout.fillWidth: true
    visible: text.length > 0
    font.pixelSize: 12
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
}
