pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke.Controls

// The time picker: three columns, hour (12, 1 ... 11), minute (00 ... 59) and AM/PM, opened with a time by
// openAt(). From the keyboard: Up and Down turn the column that has the focus, Left, Right and Tab move
// between the columns, Enter or Return confirms and Escape cancels. OK gives picked(hour 0-23, minute);
// Cancel, Escape and a press outside give dismissed().
Dialog {
    id: picker
    objectName: "timePicker"

    property string okText: "OK"
    property string cancelText: "Cancel"
    property string hourName: "Hour"
    property string minuteName: "Minute"
    property string periodName: "AM/PM"
    property bool rightToLeft: false
    property bool softwareRendering: false
    signal picked(int hour, int minute)
    signal dismissed()

    // The time the columns show, on a 24-hour clock.
    readonly property int hour: hourColumn.currentIndex + (periodColumn.currentIndex === 1 ? 12 : 0)
    readonly property int minute: minuteColumn.currentIndex
    property bool confirmed: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    FlatWithoutShaders { part: picker.background; software: picker.softwareRendering }

    function openAt(hour, minute) {
        confirmed = false
        open()
        hourColumn.currentIndex = hour % 12
        minuteColumn.currentIndex = minute
        periodColumn.currentIndex = hour >= 12 ? 1 : 0
        hourColumn.forceActiveFocus()
    }
    function confirm() {
        if (!opened && !visible)
            return
        confirmed = true
        picked(hour, minute)
        close()
    }
    onClosed: {
        if (!confirmed)
            dismissed()
        confirmed = false
    }

    header: PlainLabel {
        objectName: "timePickerTitle"
        text: picker.title
        visible: text.length > 0
        horizontalAlignment: picker.rightToLeft ? Text.AlignRight : Text.AlignLeft
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 18
    }

    // The picker reads and sets its columns by id, so the content is made with the dialog, not deferred
    // until the style has had its say.
    contentItem: Row { // qmllint disable deferred-property-id
        objectName: "timePickerColumns"
        // A time reads left to right in both languages.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        spacing: 4
        KeyActivation.space: false
        KeyActivation.onActivated: picker.confirm()

        component PickerColumn: Tumbler {
            id: column
            property string name
            // The entries' texts, in order; they are the column's model.
            property var labels: []
            property Item before: null
            property Item after: null
            width: 64
            height: 180
            model: labels
            visibleItemCount: 5
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.SpinBox
            Accessible.name: name
            Accessible.description: labels[currentIndex] ?? ""
            Accessible.onPressAction: forceActiveFocus()
            Accessible.onIncreaseAction: currentIndex = (currentIndex + 1) % count
            Accessible.onDecreaseAction: currentIndex = (currentIndex + count - 1) % count
            Keys.onLeftPressed: if (before) before.forceActiveFocus()
            Keys.onRightPressed: if (after) after.forceActiveFocus()
            background: Rectangle {
                radius: 6
                color: column.activeFocus ? "#E3F2FD" : "transparent"
                border.width: column.activeFocus ? 2 : 0
                border.color: column.Material.accentColor
            }
            delegate: Component {
                PlainLabel {
                    required property string modelData
                    required property int index
                    text: modelData
                    font.pixelSize: 22
                    font.bold: index === column.currentIndex
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (column.visibleItemCount / 2)
                }
            }
        }

        PickerColumn {
            id: hourColumn
            objectName: "hourColumn"
            name: picker.hourName
            labels: Array.from({ length: 12 }, (_, i) => String(i === 0 ? 12 : i))
            after: minuteColumn
        }
        PlainLabel {
            text: ":"
            font.pixelSize: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        PickerColumn {
            id: minuteColumn
            objectName: "minuteColumn"
            name: picker.minuteName
            labels: Array.from({ length: 60 }, (_, i) => (i < 10 ? "0" : "") + i)
            before: hourColumn
            after: periodColumn
        }
        PickerColumn {
            id: periodColumn
            objectName: "periodColumn"
            name: picker.periodName
            wrap: false
            visibleItemCount: 3
            labels: ["AM", "PM"]
            before: minuteColumn
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 16
        implicitWidth: buttons.implicitWidth + 16

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            layoutDirection: picker.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight

            AppButton {
                objectName: "timePickerCancel"
                flat: true
                text: picker.cancelText
                onClicked: picker.close()
            }
            AppButton {
                objectName: "timePickerOk"
                flat: true
                text: picker.okText
                onClicked: picker.confirm()
            }
        }
    }
}
