pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl as MaterialImpl
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Devices
import Lumivoke

// The scenes: each with its run button and the line of its last run, and the editor that makes or changes
// one from the account's relays (a check box to take a relay in, a switch for its state there, and the
// states the list has now at one press). It takes exactly the visible area of the page body: the picker
// scrolls by itself, so that rows exist only for the relays in sight of an account of thousands of boards.
FocusScope {
    id: screen
    objectName: "viewScenes"

    implicitHeight: 0
    focus: true
    readonly property ScenesState s: Router.scenes
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    // A sentence of the dictionary with its placeholders ({name}, ...) filled in one pass, so that a name
    // holding a placeholder or a "$" stays as it is; `isolate` holds each value in a first-strong isolate.
    function fill(sentence: string, values: var, isolate: bool): string {
        return sentence.replace(/\{(\w+)\}/g, (whole, key) => {
            if (values[key] === undefined)
                return whole
            return isolate ? "\u2068" + values[key] + "\u2069" : String(values[key])
        })
    }

    // Why the scenes could not be read or saved.
    PlainLabel {
        id: storeLine
        objectName: "sceneStoreMessage"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: visible ? 16 : 0
        height: visible ? implicitHeight : 0
        visible: screen.s.storeMessage !== ""
        text: screen.s.storeMessage
        wrapMode: Text.Wrap
        color: Material.color(Material.Red)
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    // The list of scenes.
    ColumnLayout {
        objectName: "sceneListBlock"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: storeLine.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: !screen.s.editing
        spacing: 8

        AppButton {
            id: newSceneButton
            objectName: "newSceneButton"
            highlighted: true
            text: qsTrId("sceneNew")
            onClicked: screen.s.newScene()
        }
        PlainLabel {
            objectName: "noScenes"
            Layout.fillWidth: true
            visible: sceneList.count === 0
            text: qsTrId("sceneNone")
            wrapMode: Text.Wrap
            color: Material.secondaryTextColor
            horizontalAlignment: Text.AlignLeft
        }
        ListView {
            id: sceneList
            objectName: "sceneList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: screen.s.scenes
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            Accessible.role: Accessible.List
            Accessible.name: qsTrId("scenes")

            delegate: SectionCard {
                id: sceneRow
                required property int index
                required property string name
                required property int relayCount
                required property bool running
                required property string outcome
                objectName: "sceneRow_" + index
                width: ListView.view.width

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            objectName: "sceneTitle"
                            Layout.fillWidth: true
                            text: sceneRow.name
                            font.pixelSize: 16
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        PlainLabel {
                            objectName: "sceneRelayCount"
                            Layout.fillWidth: true
                            text: screen.fill(qsTrId("sceneRelayCount"), { count: sceneRow.relayCount }, false)
                            font.pixelSize: 12
                            color: Material.secondaryTextColor
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    AppButton {
                        objectName: "runScene"
                        highlighted: true
                        text: qsTrId("sceneRun")
                        enabled: !sceneRow.running
                        Accessible.name: screen.fill(qsTrId("sceneRunNamed"), { name: sceneRow.name }, false)
                        onClicked: screen.s.runScene(sceneRow.index)
                    }
                    AppButton {
                        objectName: "editScene"
                        flat: true
                        text: qsTrId("sceneEdit")
                        Accessible.name: screen.fill(qsTrId("sceneEditNamed"), { name: sceneRow.name }, false)
                        onClicked: screen.s.editScene(sceneRow.index)
                    }
                    AppButton {
                        objectName: "deleteScene"
                        flat: true
                        text: qsTrId("sceneDelete")
                        enabled: !sceneRow.running
                        Accessible.name: screen.fill(qsTrId("sceneDeleteNamed"), { name: sceneRow.name }, false)
                        onClicked: screen.s.deleteScene(sceneRow.index)
                    }
                }
                BusyIndicator {
                    objectName: "sceneRunning"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    visible: sceneRow.running
                    running: visible
                    Accessible.ignored: true
                }
                SmallMessage {
                    objectName: "sceneOutcome"
                    text: sceneRow.running ? qsTrId("sceneRunning") : sceneRow.outcome
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    // The editor: each time it opens the filter is empty and the keyboard is in the name field.
    Connections {
        target: screen.s
        function onEditingChanged() {
            if (!screen.s.editing) {
                newSceneButton.forceActiveFocus()
                return
            }
            filterField.field.clear()
            nameField.field.forceActiveFocus()
        }
    }
    ColumnLayout {
        objectName: "sceneEditor"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: storeLine.bottom
        anchors.bottom: parent.bottom
        visible: screen.s.editing
        spacing: 8
        // Escape closes the editor, with nothing saved, on the same screen.
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Keys.onEscapePressed: screen.s.cancelEdit()

        LabeledField {
            id: nameField
            objectName: "sceneName"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            label: qsTrId("sceneNameLabel")
            holder: screen.s.nameHolder
            error: screen.s.editError
            onAccepted: screen.s.saveScene()
        }
        LabeledField {
            id: filterField
            objectName: "sceneRelayFilter"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            label: qsTrId("sceneFilterRelays")
            onEdited: text => screen.s.filterRelays(text)
        }
        PlainLabel {
            objectName: "sceneChosenCount"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: screen.fill(qsTrId("sceneChosenCount"),
                              { count: screen.s.chosenCount, shown: picker.count, all: screen.s.relayCount }, false)
            font.pixelSize: 13
            wrapMode: Text.Wrap
            color: Material.secondaryTextColor
            horizontalAlignment: Text.AlignLeft
        }
        AppButton {
            objectName: "takeCurrentStates"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: qsTrId("sceneTakeCurrent")
            enabled: screen.s.chosenCount > 0
            onClicked: screen.s.takeCurrentStates()
        }
        ListView {
            id: picker
            objectName: "scenePicker"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: screen.s.relays
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            Accessible.role: Accessible.List
            Accessible.name: qsTrId("sceneRelays")

            delegate: RowLayout {
                id: pickRow
                required property int index
                required property real relayId
                required property string boardName
                required property string relayLabel
                required property bool online
                required property bool chosen
                required property bool targetOn
                required property bool inList
                objectName: "pickRow_" + relayId
                width: ListView.view.width
                spacing: 8

                CheckBox {
                    id: choose
                    objectName: "chooseRelay"
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    focusPolicy: Qt.StrongFocus
                    checked: pickRow.chosen
                    text: pickRow.relayLabel
                    Accessible.name: screen.fill(qsTrId("sceneChooseRelay"),
                                                  { relay: pickRow.relayLabel, board: pickRow.boardName }, false)
                    Accessible.checkable: true
                    Accessible.checked: checked
                    // The relay's label over its board's name, as they are.
                    contentItem: ColumnLayout {
                        spacing: 0
                        PlainLabel {
                            Layout.fillWidth: true
                            leftPadding: choose.indicator && !choose.mirrored ? choose.indicator.width + choose.spacing : 0
                            rightPadding: choose.indicator && choose.mirrored ? choose.indicator.width + choose.spacing : 0
                            text: choose.text
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        PlainLabel {
                            objectName: "pickBoard"
                            Layout.fillWidth: true
                            leftPadding: choose.indicator && !choose.mirrored ? choose.indicator.width + choose.spacing : 0
                            rightPadding: choose.indicator && choose.mirrored ? choose.indicator.width + choose.spacing : 0
                            text: !pickRow.inList ? screen.fill(qsTrId("sceneRelayGoneMark"), { name: pickRow.boardName }, true)
                                  : pickRow.online ? pickRow.boardName
                                  : screen.fill(qsTrId("trayBoardOffline"), { name: pickRow.boardName }, true)
                            font.pixelSize: 12
                            color: Material.secondaryTextColor
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    onToggled: {
                        screen.s.setChosen(pickRow.index, checked)
                        checked = Qt.binding(() => pickRow.chosen)
                    }
                    function flip() {
                        toggle()
                        toggled()
                    }
                    KeyActivation.onActivated: flip()
                    Accessible.onPressAction: flip()
                    Accessible.onToggleAction: flip()
                    // A row reached with Tab becomes the current one, so the list scrolls it into sight.
                    onActiveFocusChanged: if (activeFocus) pickRow.ListView.view.currentIndex = pickRow.index
                }
                Switch {
                    id: state
                    objectName: "relayTargetOn"
                    Layout.rightMargin: 8
                    focusPolicy: Qt.StrongFocus
                    enabled: pickRow.inList
                    checked: pickRow.targetOn
                    text: checked ? qsTrId("sceneStateOn") : qsTrId("sceneStateOff")
                    Accessible.name: screen.fill(qsTrId("sceneTargetOn"), { relay: pickRow.relayLabel }, false)
                    Accessible.checkable: true
                    Accessible.checked: checked
                    contentItem: PlainLabel {
                        leftPadding: state.indicator && !state.mirrored ? state.indicator.width + state.spacing : 0
                        rightPadding: state.indicator && state.mirrored ? state.indicator.width + state.spacing : 0
                        text: state.text
                        verticalAlignment: Text.AlignVCenter
                    }
                    // The handle of the Material style's indicator carries the shadow.
                    FlatWithoutShaders {
                        part: (state.indicator as MaterialImpl.SwitchIndicator)?.handle ?? null
                        software: screen.softwareRendering
                    }
                    onToggled: {
                        screen.s.setTargetOn(pickRow.index, checked)
                        checked = Qt.binding(() => pickRow.targetOn)
                    }
                    function flip() {
                        toggle()
                        toggled()
                    }
                    KeyActivation.onActivated: if (enabled) flip()
                    Accessible.onPressAction: if (enabled) flip()
                    Accessible.onToggleAction: if (enabled) flip()
                    onActiveFocusChanged: if (activeFocus) pickRow.ListView.view.currentIndex = pickRow.index
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 8
            AppButton {
                objectName: "saveScene"
                Layout.fillWidth: true
                highlighted: true
                text: qsTrId("sceneSave")
                onClicked: screen.s.saveScene()
            }
            AppButton {
                objectName: "cancelScene"
                Layout.fillWidth: true
                text: qsTrId("cancel")
                onClicked: screen.s.cancelEdit()
            }
        }
    }
}
