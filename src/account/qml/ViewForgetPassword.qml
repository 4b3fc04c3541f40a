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
    readonly property RecoveryState s: Router.recovery
    // The message under each field, by field name. Held as a var: through the QVariantMap type, qmllint
    // would take the field names for unknown properties.
    readonly property var fieldErrors: screen.s.fieldErrors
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
                onEdited: text => screen.s.recoveryEmail = text
                onAccepted: screen.s.sendCode()
            }
            AppButton {
                objectName: "sendCodeButton"
                Layout.fillWidth: true
                highlighted: true
                text: qsTrId("sendVerificationCode")
                onClicked: screen.s.sendCode()
                enabled: !screen.s.running
            }
            PlainLabel {
                objectName: "recoveryEmailMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.s.recoveryEmailMessage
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
                visible: screen.s.recoveryCodeSent

                LabeledField {
                    id: pin
                    objectName: "recoveryPinCode"
                    Layout.fillWidth: true
                    label: qsTrId("verifyPinCode")
                    error: screen.fieldErrors.recoveryPinCode || ""
                    inputMethodHints: Qt.ImhDigitsOnly
                    onEdited: text => screen.s.recoveryPinCode = text
                    onAccepted: screen.s.verifyPin()
                }
                AppButton {
                    objectName: "verifyPinButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("verifyPinCode")
                    onClicked: screen.s.verifyPin()
                    enabled: !screen.s.running
                }
                PlainLabel {
                    objectName: "recoveryPinMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: screen.s.recoveryPinMessage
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
                visible: screen.s.recoveryCodeSent && screen.s.recoveryPinVerified

                LabeledField {
                    id: newPassword
                    objectName: "recoveryNewPassword"
                    Layout.fillWidth: true
                    label: qsTrId("newPasswordLabel")
                    error: screen.fieldErrors.recoveryNewPassword || ""
                    password: true
                    onEdited: text => screen.s.recoveryNewPassword = text
                    onAccepted: confirm.field.forceActiveFocus()
                }
                LabeledField {
                    id: confirm
                    objectName: "recoveryConfirmPassword"
                    Layout.fillWidth: true
                    label: qsTrId("confirmNewPasswordLabel")
                    error: screen.fieldErrors.recoveryConfirmPassword || ""
                    password: true
                    onEdited: text => screen.s.recoveryConfirmPassword = text
                    onAccepted: screen.s.setNewPassword()
                }
                AppButton {
                    objectName: "setPasswordButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("saveButton")
                    onClicked: screen.s.setNewPassword()
                    enabled: !screen.s.running
                }
                PlainLabel {
                    objectName: "recoveryPasswordMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: screen.s.recoveryPasswordMessage
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
