pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Scheduler

// The scheduler page, pushed over the page frame: a title bar with its back arrow, one panel per relay,
// and Save and Cancel. The back arrow, Cancel, Escape, Alt+Left and the mouse's back button close it
// without a check or a request. Its own dialogs: the error of the save check and the time picker.
Page {
    id: page
    objectName: "schedulerScreen"

    required property SchedulerState screenState
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    LayoutMirroring.enabled: screenState.rightToLeft
    LayoutMirroring.childrenInherit: true
    focus: true

    // A back request while the page is shown.
    function goBack() {
        page.screenState.cancel()
    }

    // The page leaves its navigator when the state asks; the state hears when it has gone.
    Connections {
        target: page.screenState
        function onCloseRequested() {
            const view = page.StackView.view
            if (view !== null && page.StackView.index > 0)
                view.pop(view.get(page.StackView.index - 1))
        }
        function onTimePickerRequested(hour, minute) {
            picker.openAt(hour, minute)
        }
    }
    Component.onDestruction: page.screenState.pageClosed()
    StackView.onActivated: page.forceActiveFocus()

    // Keeps the control that has the keyboard in sight while Tab walks down the panels.
    function ensureVisible(item) {
        if (item === null)
            return
        let inside = false
        for (let p = item.parent; p !== null; p = p.parent) {
            if (p === panels) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = item.mapToItem(panels, 0, 0).y + panels.y
        if (top < body.contentY)
            body.contentY = Math.max(0, top - 8)
        else if (top + item.height > body.contentY + body.height)
            body.contentY = Math.min(body.contentHeight - body.height, top + item.height - body.height + 8)
    }
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            page.ensureVisible(page.Window.activeFocusItem)
        }
    }

    header: ToolBar {
        id: titleBar
        objectName: "schedulerTitleBar"
        Material.foreground: "white"
        FlatWithoutShaders { part: titleBar.background; software: page.softwareRendering }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            AppBarButton {
                objectName: "schedulerBack"
                glyph: "back"
                tip: qsTrId("back")
                onClicked: page.goBack()
            }
            PlainLabel {
                objectName: "schedulerTitle"
                Layout.fillWidth: true
                leftPadding: 8
                rightPadding: 8
                text: qsTrId("schedulerScreenTitle")
                font.pixelSize: 20
                elide: Label.ElideRight
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Qt.AlignVCenter
            }
        }
    }

    Flickable {
        id: body
        objectName: "schedulerBody"
        anchors.fill: parent
        contentWidth: width
        contentHeight: panels.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: panels
            x: 16
            y: 16
            width: body.width - 32
            spacing: 12

            Repeater {
                model: page.screenState.relays
                delegate: RelayPanel {
                    screenState: page.screenState
                }
            }
        }
    }

    footer: Pane {
        id: buttonBar
        objectName: "schedulerButtons"
        padding: 8
        Material.elevation: 4
        FlatWithoutShaders { part: buttonBar.background; software: page.softwareRendering }

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12

            AppButton {
                objectName: "schedulerSave"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                highlighted: true
                text: qsTrId("saveButton")
                onClicked: page.screenState.saveSettings()
                enabled: !page.screenState.running
            }
            AppButton {
                objectName: "schedulerCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTrId("cancelButton")
                onClicked: page.goBack()
            }
        }
    }

    // Escape, Alt+Left and the platform's back key; not while one of the page's dialogs is open (those
    // close on Escape themselves) or while the page is not the one shown.
    Shortcut {
        // Qt 6.4's qmllint does not resolve StandardKey (a value type's enum) and takes it for unqualified.
        sequences: ["Esc", "Alt+Left", StandardKey.Back] // qmllint disable unqualified
        enabled: page.StackView.status === StackView.Active
        onActivated: page.goBack()
        onActivatedAmbiguously: page.goBack()
    }

    // The save check's error.
    Dialog {
        id: errorDialog
        objectName: "schedulerErrorDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 360, 400)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        visible: page.screenState.errorShown
        title: qsTrId("errorTitle")
        FlatWithoutShaders { part: errorDialog.background; software: page.softwareRendering }
        onOpened: errorOk.forceActiveFocus()
        onClosed: page.screenState.closeError()

        header: PlainLabel {
            objectName: "schedulerErrorTitle"
            text: errorDialog.title
            horizontalAlignment: page.screenState.rightToLeft ? Text.AlignRight : Text.AlignLeft
            wrapMode: Text.Wrap
            padding: 24
            bottomPadding: 0
            font.bold: true
            font.pixelSize: 18
        }
        contentItem: PlainLabel {
            objectName: "schedulerErrorMessage"
            text: page.screenState.errorMessage
            horizontalAlignment: page.screenState.rightToLeft ? Text.AlignRight : Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: Material.secondaryTextColor
        }
        footer: Item {
            implicitHeight: errorOk.implicitHeight + 16
            implicitWidth: errorOk.implicitWidth + 16
            AppButton {
                id: errorOk
                objectName: "schedulerErrorOk"
                anchors.right: page.screenState.rightToLeft ? parent.right : undefined
                anchors.left: page.screenState.rightToLeft ? undefined : parent.left
                anchors.margins: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: qsTrId("okButton")
                onClicked: errorDialog.close()
            }
        }
    }

    TimePickerDialog {
        id: picker
        title: qsTrId("selectTime")
        okText: qsTrId("okButton")
        cancelText: qsTrId("cancelButton")
        hourName: qsTrId("hourLabel")
        minuteName: qsTrId("minuteLabel")
        periodName: qsTrId("amPmLabel")
        rightToLeft: page.screenState.rightToLeft
        softwareRendering: page.softwareRendering
        onPicked: (hour, minute) => page.screenState.timePicked(hour, minute)
        onDismissed: page.screenState.timePickerDismissed()
    }
}
