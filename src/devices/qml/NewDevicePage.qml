import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Devices
import Lumivoke

// The provisioning screen: one centred card whose stages add up: pick the board's access point and verify
// the board over it, hand it the home network, then add it to the account.
FocusScope {
    id: screen
    objectName: "viewNewDevice"

    implicitHeight: card.implicitHeight + 48
    focus: true
    required property NewDeviceState screenState
    readonly property DeviceExchange exchange: Router.exchange
    readonly property bool verified: exchange.deviceMac.length > 0 && exchange.deviceChip.length > 0

    // The keyboard starts on the first step.
    Component.onCompleted: verifyButton.forceActiveFocus()

    SectionCard {
        id: card
        objectName: "newDeviceCard"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(24, (screen.height - height) / 2)
        width: Math.min(parent.width - 32, 420)

        BoardWifiPicker {
            objectName: "newDeviceWifiPicker"
            exchange: screen.exchange
        }
        AppButton {
            id: verifyButton
            objectName: "verifyButton"
            Layout.fillWidth: true
            highlighted: !screen.verified
            text: qsTrId("verifyDevice")
            onClicked: screen.screenState.verifyNewDevice()
            enabled: !screen.screenState.running
        }
        SmallMessage {
            objectName: "verifyMessage"
            text: screen.exchange.verifyMessage
        }

        ColumnLayout {
            objectName: "wifiStage"
            visible: screen.verified
            Layout.fillWidth: true
            spacing: 8

            PlainLabel {
                objectName: "fillNetworkWifi"
                Layout.fillWidth: true
                text: qsTrId("fillNetworkWifi")
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            LabeledField {
                id: networkName
                objectName: "networkName"
                Layout.fillWidth: true
                label: qsTrId("usernameLabel")
                onEdited: text => screen.screenState.newWifiUsername = text
                onAccepted: networkPassword.field.forceActiveFocus()
            }
            LabeledField {
                id: networkPassword
                objectName: "networkPassword"
                Layout.fillWidth: true
                label: qsTrId("passwordLabel")
                password: true
                onEdited: text => screen.screenState.newWifiPassword = text
                onAccepted: screen.screenState.saveWifiNewDevice()
            }
            AppButton {
                objectName: "saveNetworkButton"
                Layout.fillWidth: true
                highlighted: !screen.screenState.newWifiSent
                text: qsTrId("saveNetworkWifi")
                onClicked: screen.screenState.saveWifiNewDevice()
                enabled: !screen.screenState.running
            }
            SmallMessage {
                objectName: "newWifiMessage"
                text: screen.screenState.newWifiMessage
            }
        }

        ColumnLayout {
            objectName: "addStage"
            visible: screen.screenState.newWifiSent
            Layout.fillWidth: true
            spacing: 8

            AppButton {
                objectName: "addDeviceButton"
                Layout.fillWidth: true
                highlighted: true
                text: qsTrId("addDevice")
                onClicked: screen.screenState.addNewDevice()
                enabled: !screen.screenState.running
            }
            SmallMessage {
                objectName: "addDeviceMessage"
                text: screen.screenState.addDeviceMessage
            }
        }
    }
}
