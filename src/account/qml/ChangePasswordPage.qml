import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Account
import Lumivoke

// The password change screen: one card in the middle of the page with the three password fields, the
// save button and its message line. Enter moves to the next field; in the last field it saves.
FocusScope {
    id: screen
    objectName: "viewChangePassword"

    implicitHeight: card.implicitHeight + 48
    focus: true
    readonly property ChangePasswordState s: Router.changePassword
    // The message under each field, by field name. Held as a var: through the QVariantMap type, qmllint
    // would take the field names for unknown properties.
    readonly property var fieldErrors: screen.s.fieldErrors
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    Component.onCompleted: current.field.forceActiveFocus()

    Pane {
        id: card
        objectName: "changePasswordCard"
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
                objectName: "changeCurrentPassword"
                Layout.fillWidth: true
                label: qsTrId("currentPasswordLabel")
                error: screen.fieldErrors.changeCurrentPassword || ""
                password: true
                holder: screen.s.currentPasswordController
                onEdited: text => screen.s.changeCurrentPassword = text
                onAccepted: newPassword.field.forceActiveFocus()
            }
            LabeledField {
                id: newPassword
                objectName: "changeNewPassword"
                Layout.fillWidth: true
                label: qsTrId("newPasswordLabel")
                error: screen.fieldErrors.changeNewPassword || ""
                password: true
                holder: screen.s.newPasswordController
                onEdited: text => screen.s.changeNewPassword = text
                onAccepted: confirm.field.forceActiveFocus()
            }
            LabeledField {
                id: confirm
                objectName: "changeConfirmPassword"
                Layout.fillWidth: true
                label: qsTrId("confirmNewPasswordLabel")
                error: screen.fieldErrors.changeConfirmPassword || ""
                password: true
                holder: screen.s.confirmPasswordController
                onEdited: text => screen.s.changeConfirmPassword = text
                onAccepted: screen.s.changePassword()
            }

            AppButton {
                objectName: "changePasswordButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                highlighted: true
                text: qsTrId("saveButton")
                onClicked: screen.s.changePassword()
                enabled: !screen.s.running
            }

            PlainLabel {
                objectName: "changePasswordMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.s.changePasswordMessage
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
