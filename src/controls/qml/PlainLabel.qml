import QtQuick
import QtQuick.Controls

// A label that shows its text as it is. Texts from outside (a board's or a relay's name, a description, a
// network's name, a message from the cloud) go in one of these: Qt's default format would read anything
// that looks like markup as rich text, drawing bold words and live links, and fetching pictures.
Label {
    textFormat: Text.PlainText
}
