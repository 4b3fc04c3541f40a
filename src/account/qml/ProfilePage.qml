import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Account
import Lumivoke

// The Profile screen: one card in the middle of the page with the current password, the e-mail and the
// phone, the button that has a code sent, and, while a code is pending, the verification block under it.
// Enter moves to the next field; in the phone field it asks for the code, in the code field it saves.
FocusScope {
    id: screen
    objectName: "viewProfile"

    implicitHeight: card.implicitHeight + 48
    focus: true
    readonly property ProfileState s: Router.profile
    // The message under each field, by field name. Held as a var: through the QVariantMap type, qmllint
    // would take the field names for unknown properties.
    readonly property var fieldErrors: screen.s.fieldErrors
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool codePending: s.profileVerifyBlock.length > 0

    Component.onCompleted: current.field.forceActiveFocus()

    Pane {
        id: card
        objectName: "profileCard"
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

            LabeledField {
                id: current
                objectName: "profileCurrentPassword"
                Layout.fillWidth: true
                label: qsTrId("currentPasswordLabel")
                hint: qsTrId("currentPasswordHint")
                error: screen.fieldErrors.profileCurrentPassword || ""
                password: true
                holder: Router.changePassword.currentPasswordController
                onEdited: text => screen.s.profileCurrentPassword = text
                onAccepted: email.field.forceActiveFocus()
            }
            LabeledField {
                id: email
                objectName: "profileEmail"
                Layout.fillWidth: true
                label: qsTrId("emailLabel")
                error: screen.fieldErrors.profileEmail || ""
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                holder: screen.s.profileEmailController
                onEdited: text => screen.s.profileEmail = text
                onAccepted: phone.field.forceActiveFocus()
            }
            LabeledField {
                id: phone
                objectName: "profilePhone"
                Layout.fillWidth: true
                label: qsTrId("phoneLabel")
                error: screen.fieldErrors.profilePhone || ""
                inputMethodHints: Qt.ImhDialableCharactersOnly | Qt.ImhNoPredictiveText
                holder: screen.s.profilePhoneController
                onEdited: text => screen.s.profilePhone = text
                onAccepted: screen.s.saveProfile()
            }
            AppButton {
                objectName: "sendVerificationCodeButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                highlighted: true
                text: qsTrId("sendVerificationCode")
                onClicked: screen.s.saveProfile()
                enabled: !screen.s.running
            }

            // The verification block, while a code is pending.
            ColumnLayout {
                objectName: "verifyBlock"
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                visible: screen.codePending

                PlainLabel {
                    objectName: "codeSentPrompt"
                    Layout.fillWidth: true
                    text: qsTrId("codeSentPrompt")
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
                LabeledField {
                    objectName: "profileVerifyCode"
                    Layout.fillWidth: true
                    label: qsTrId("verifyCodeLabel")
                    error: screen.fieldErrors.profileVerifyCode || ""
                    inputMethodHints: Qt.ImhDigitsOnly
                    onEdited: text => screen.s.profileVerifyCode = text
                    onAccepted: screen.s.saveVerify()
                }
                AppButton {
                    objectName: "saveProfileButton"
                    Layout.fillWidth: true
                    highlighted: true
                    text: qsTrId("saveButton")
                    onClicked: screen.s.saveVerify()
                    enabled: !screen.s.running
                }
            }
        }
    }
}
