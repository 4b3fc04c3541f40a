pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke.Controls
import Lumivoke

// The message dialog host: shows the presenter's current request (alert, confirm or the exit question)
// and hands the pressed button's result back. A press outside or Escape dismisses it with no result.
Dialog {
    id: dialog
    objectName: "messageDialog"

    // The page's dialog presenter; null when the program runs without one.
    property QmlDialogPresenter presenter: null
    property bool softwareRendering: false
    FlatWithoutShaders { part: dialog.background; software: dialog.softwareRendering }

    // Laid out in the direction of the screens' language, the exit question too: the overlay the dialog
    // sits in takes no mirroring from the page, so the texts and the buttons are placed here.
    readonly property bool rightToLeft: Router.language !== "en"
    readonly property var buttonTexts: presenter !== null ? presenter.buttons : []
    readonly property var buttonResults: presenter !== null ? presenter.results : []

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 400)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: presenter !== null && presenter.open
    title: presenter !== null ? presenter.title : ""

    // Closing without a button (Escape, a press outside) is a dismissal. Closing because the presenter
    // finished leaves it alone: by then it is no longer open.
    // The keyboard starts on the first button (the safe answer of a question): Enter presses it, Tab
    // moves to the next.
    onOpened: {
        const first = buttons.itemAt(0)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    onAboutToHide: {
        if (presenter !== null && presenter.open)
            presenter.finish("")
    }

    header: PlainLabel {
        objectName: "dialogTitle"
        text: dialog.title
        visible: text.length > 0
        horizontalAlignment: dialog.rightToLeft ? Text.AlignRight : Text.AlignLeft
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 18
    }

    contentItem: PlainLabel {
        objectName: "dialogMessage"
        text: dialog.presenter !== null ? dialog.presenter.message : ""
        horizontalAlignment: dialog.rightToLeft ? Text.AlignRight : Text.AlignLeft
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: Material.secondaryTextColor
    }

    footer: Item {
        implicitHeight: buttonRow.implicitHeight + 16
        implicitWidth: buttonRow.implicitWidth + 16

        Row {
            id: buttonRow
            objectName: "dialogButtons"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            // Right to left, the first button is the rightmost one.
            layoutDirection: dialog.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight

            Repeater {
                id: buttons
                model: dialog.buttonTexts
                delegate: AppButton {
                    required property string modelData
                    required property int index
                    objectName: "dialogButton_" + index
                    flat: true
                    text: modelData
                    onClicked: dialog.presenter.finish(dialog.buttonResults[index])
                }
            }
        }
    }
}
