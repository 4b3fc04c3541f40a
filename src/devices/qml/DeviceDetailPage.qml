pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl as MaterialImpl
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Devices
import Lumivoke

// The device detail screen: the connection status, one switch row per relay, and cards for the
// scheduler, the description, the disconnection timeout, the time zone, the board's own access point to
// join and the board's Wi-Fi, then the maintenance buttons. The whole screen scrolls with the page body.
FocusScope {
    id: screen
    objectName: "viewDeviceDetail"

    implicitHeight: content.implicitHeight + 32
    focus: true
    required property DeviceDetailState screenState
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        // The board left the list (removed here or elsewhere): one line, and the way back.
        ColumnLayout {
            objectName: "missingBlock"
            visible: screen.screenState.deviceMissing
            Layout.fillWidth: true
            spacing: 8
            PlainLabel {
                objectName: "missingText"
                Layout.fillWidth: true
                text: qsTrId("deviceNotInList")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            AppButton {
                objectName: "missingBack"
                text: qsTrId("back")
                onClicked: Router.goBack()
            }
        }

        ColumnLayout {
            objectName: "deviceBlock"
            visible: !screen.screenState.deviceMissing
            Layout.fillWidth: true
            spacing: 12

            RowLayout {
                objectName: "statusLine"
                spacing: 8
                Layout.fillWidth: true

                Rectangle {
                    objectName: "statusDot"
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    radius: 6
                    color: Router.deviceConnected ? "#2E7D32" : "#C62828"
                }
                PlainLabel {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    text: Router.deviceConnected ? qsTrId("connected") : qsTrId("disConnected")
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignLeft
                }
            }

            Repeater {
                model: screen.screenState.switches
                // A Switch, not a SwitchDelegate: a screen reader meets an on/off control with its
                // state (Qt 6.4 reports a checkable button as a check box and has no switch role of its
                // own), not a plain list item.
                delegate: Switch {
                    id: switchRow
                    required property real switchId
                    required property string switchKey
                    required property string description
                    required property bool on
                    required property bool pending
                    objectName: "switchRow_" + switchId
                    Layout.fillWidth: true
                    focusPolicy: Qt.StrongFocus
                    text: description
                    Accessible.name: text
                    // The relay's name as it is, beside the indicator as the style places it.
                    contentItem: PlainLabel {
                        leftPadding: switchRow.indicator && !switchRow.mirrored ? switchRow.indicator.width + switchRow.spacing : 0
                        rightPadding: switchRow.indicator && switchRow.mirrored ? switchRow.indicator.width + switchRow.spacing : 0
                        text: switchRow.text
                        font: switchRow.font
                        color: switchRow.enabled ? switchRow.Material.foreground : switchRow.Material.hintTextColor
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                    Accessible.checkable: true
                    Accessible.checked: checked
                    // Shows the relay as the last device list says; a flip only asks for the change.
                    checked: on
                    // A flipped relay waits for the list that confirms it: shown as asked, not switchable,
                    // with a small busy sign. It keeps the keyboard focus.
                    opacity: pending ? 0.6 : 1
                    Accessible.description: pending ? qsTrId("loading") : ""
                    onToggled: {
                        if (!pending)
                            screen.screenState.setRelay(switchId, switchKey, checked)
                        checked = Qt.binding(() => switchRow.on)
                    }
                    // The handle of the Material style's indicator carries the shadow.
                    FlatWithoutShaders {
                        part: (switchRow.indicator as MaterialImpl.SwitchIndicator)?.handle ?? null
                        software: screen.softwareRendering
                    }
                    function flip() {
                        if (pending)
                            return
                        toggle()
                        toggled()
                    }
                    KeyActivation.onActivated: flip()
                    Accessible.onPressAction: flip()
                    Accessible.onToggleAction: flip()

                    BusyIndicator {
                        objectName: "switchPending"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: switchRow.indicator.right
                        anchors.leftMargin: 4
                        width: 20
                        height: 20
                        running: switchRow.pending
                        visible: running
                        Accessible.ignored: true
                    }
                }
            }

            SectionCard {
                objectName: "schedulerCard"
                AppButton {
                    objectName: "schedulerButton"
                    Layout.fillWidth: true
                    text: qsTrId("SchedulerButton")
                    onClicked: Router.schedule.showScheduler()
                    enabled: !Router.schedule.running
                }
            }

            SectionCard {
                objectName: "descriptionCard"
                PlainLabel {
                    Layout.fillWidth: true
                    text: qsTrId("changeDeviceDescription")
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
                LabeledField {
                    objectName: "description"
                    Layout.fillWidth: true
                    label: qsTrId("yourDeviceDescription")
                    initialText: screen.screenState.storedDescription
                    onEdited: text => screen.screenState.descriptionInput = text
                    onAccepted: screen.screenState.saveDescription()
                }
                AppButton {
                    objectName: "saveDescriptionButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("saveDescription")
                    onClicked: screen.screenState.saveDescription()
                    enabled: !screen.screenState.running
                }
            }

            SectionCard {
                objectName: "timeoutCard"
                PlainLabel {
                    Layout.fillWidth: true
                    text: qsTrId("deviceDisconnectMessage")
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
                LabeledField {
                    objectName: "timeout"
                    Layout.fillWidth: true
                    label: qsTrId("deviceDisconnectHint")
                    initialText: screen.screenState.storedTimeout
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEdited: text => screen.screenState.timeoutInput = text
                    onAccepted: screen.screenState.changeDisconnectionTime()
                }
                AppButton {
                    objectName: "saveTimeoutButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("saveTimeout")
                    onClicked: screen.screenState.changeDisconnectionTime()
                    enabled: !screen.screenState.running
                }
            }

            SectionCard {
                objectName: "timeZoneCard"
                LabeledField {
                    objectName: "timeZone"
                    Layout.fillWidth: true
                    label: qsTrId("timeZone").trim()
                    leftToRight: true
                    initialText: screen.screenState.storedTimeZone
                    onEdited: text => screen.screenState.timeZoneInput = text
                    onAccepted: screen.screenState.saveTimeZone()
                }
                AppButton {
                    objectName: "saveTimeZoneButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("saveTimeZone")
                    onClicked: screen.screenState.saveTimeZone()
                    enabled: !screen.screenState.running
                }
            }

            // The board's own access point, joined for the Wi-Fi change, the restart and the reset below.
            SectionCard {
                objectName: "boardWifiCard"
                visible: Router.exchange.autoJoin
                BoardWifiPicker {
                    objectName: "detailWifiPicker"
                    exchange: Router.exchange
                }
            }

            SectionCard {
                objectName: "wifiCard"
                LabeledField {
                    objectName: "wifiName"
                    Layout.fillWidth: true
                    label: qsTrId("usernameLabel")
                    initialText: screen.screenState.storedWifiUsername
                    onEdited: text => screen.screenState.detailWifiUsername = text
                }
                LabeledField {
                    objectName: "wifiPassword"
                    Layout.fillWidth: true
                    label: qsTrId("passwordLabel")
                    password: true
                    onEdited: text => screen.screenState.detailWifiPassword = text
                }
                AppButton {
                    objectName: "saveWifiButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("saveWifiSettings")
                    onClicked: screen.screenState.saveWifiDeviceDetail()
                    enabled: !screen.screenState.running
                }
                SmallMessage {
                    objectName: "wifiMessage"
                    text: screen.screenState.detailWifiMessage
                }
            }

            ColumnLayout {
                objectName: "maintenance"
                Layout.alignment: Qt.AlignHCenter
                spacing: 4

                AppButton {
                    objectName: "refreshButton"
                    Layout.fillWidth: true
                    text: qsTrId("refresh")
                    onClicked: screen.screenState.refresh()
                }
                AppButton {
                    objectName: "restartButton"
                    Layout.fillWidth: true
                    text: qsTrId("restartDevice")
                    onClicked: screen.screenState.restartDevice()
                    enabled: !screen.screenState.running
                }
                AppButton {
                    objectName: "updateFirmwareButton"
                    Layout.fillWidth: true
                    text: qsTrId("updateFirmware")
                    onClicked: screen.screenState.updateDevice()
                    enabled: !screen.screenState.running
                }
                AppButton {
                    objectName: "resetFactoryButton"
                    Layout.fillWidth: true
                    text: qsTrId("resetFactory")
                    onClicked: screen.screenState.resetFactoryDevice()
                    enabled: !screen.screenState.running
                }
                AppButton {
                    objectName: "removeDeviceButton"
                    Layout.fillWidth: true
                    text: qsTrId("removeDevice")
                    onClicked: screen.screenState.removeDevice()
                    enabled: !screen.screenState.running
                }
            }
        }
    }
}
