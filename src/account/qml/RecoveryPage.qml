import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Account
import Lumivoke

// The password recovery screen: one card in the middle of the page with its three stages one under the
// other, each shown once the cloud has accepted the one before. Enter in a stage's last field presses
// that stage's button.
FocusScope {
    id: screen
    objectName: "viewForgetPassword"

    implicitHeight: card.implicitHeight + 48
    focus: true
    required property RecoveryState screenState
    // The message under each field, by field name. Held as a var: through the QVariantMap type, qmllint
    // would take the field names for unknown properties.
    readonly property var fieldErrors: screen.screenState.fieldErrors
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    Component.onCompleted: email.field.forceActiveFocus()

    Pane {
        id: card
        objectName: "recoveryCard"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        padding: 20
        Material.elevation: 4
        Material.background: "white"
        FlatWithoutShaders { part: card.background; software: screen.softwareRendering }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8

            // The e-mail stage, always.
            LabeledField {
                id: email
                objectName: "recoveryEmail"
                Layout.fillWidth: true
                label: qsTrId("emailLabel")
                error: screen.fieldErrors.recoveryEmail || ""
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onEdited: text => screen.screenState.recoveryEmail = text
                onAccepted: screen.screenState.sendCode()
            }
            AppButton {
                objectName: "sendCodeButton"
                Layout.fillWidth: true
                highlighted: true
                text: qsTrId("sendVerificationCode")
                onClicked: screen.screenState.sendCode()
                enabled: !screen.screenState.running
            }
            PlainLabel {
                objectName: "recoveryEmailMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.screenState.recoveryEmailMessage
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }

            // The code stage, once a code has been sent.
            ColumnLayout {
                objectName: "pinStage"
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                visible: screen.screenState.recoveryCodeSent

                LabeledField {
                    id: pin
                    objectName: "recoveryPinCode"
                    Layout.fillWidth: true
                    label: qsTrId("verifyPinCode")
                    error: screen.fieldErrors.recoveryPinCode || ""
                    inputMethodHints: Qt.ImhDigitsOnly
                    onEdited: text => screen.screenState.recoveryPinCode = text
                    onAccepted: screen.screenState.verifyPin()
                }
                AppButton {
                    objectName: "verifyPinButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("verifyPinCode")
                    onClicked: screen.screenState.verifyPin()
                    enabled: !screen.screenState.running
                }
                PlainLabel {
                    objectName: "recoveryPinMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: screen.screenState.recoveryPinMessage
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            // The new-password stage, once the code has been accepted.
            ColumnLayout {
                objectName: "passwordStage"
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                visible: screen.screenState.recoveryCodeSent && screen.screenState.recoveryPinVerified

                LabeledField {
                    id: newPassword
                    objectName: "recoveryNewPassword"
                    Layout.fillWidth: true
                    label: qsTrId("newPasswordLabel")
                    error: screen.fieldErrors.recoveryNewPassword || ""
                    password: true
                    onEdited: text => screen.screenState.recoveryNewPassword = text
                    onAccepted: confirm.field.forceActiveFocus()
                }
                LabeledField {
                    id: confirm
                    objectName: "recoveryConfirmPassword"
                    Layout.fillWidth: true
                    label: qsTrId("confirmNewPasswordLabel")
                    error: screen.fieldErrors.recoveryConfirmPassword || ""
                    password: true
                    onEdited: text => screen.screenState.recoveryConfirmPassword = text
                    onAccepted: screen.screenState.setNewPassword()
                }
                AppButton {
                    objectName: "setPasswordButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("saveButton")
                    onClicked: screen.screenState.setNewPassword()
                    enabled: !screen.screenState.running
                }
                PlainLabel {
                    objectName: "recoveryPasswordMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: screen.screenState.recoveryPasswordMessage
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
