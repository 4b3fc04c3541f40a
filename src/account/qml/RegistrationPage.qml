import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Account
import Lumivoke

// The Registration screen: one card in the middle of the page. Enter moves to the next field; in the last
// field it registers.
FocusScope {
    id: screen
    objectName: "viewRegister"

    implicitHeight: card.implicitHeight + 48
    focus: true
    readonly property RegistrationState s: Router.registration
    // The message under each field, by field name. Held as a var: through the QVariantMap type, qmllint
    // would take the field names for unknown properties.
    readonly property var fieldErrors: screen.s.fieldErrors
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    Component.onCompleted: email.field.forceActiveFocus()

    Pane {
        id: card
        objectName: "registerCard"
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
                id: email
                objectName: "registerEmail"
                Layout.fillWidth: true
                label: qsTrId("emailLabel")
                error: screen.fieldErrors.registerEmail || ""
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onEdited: text => screen.s.registerEmail = text
                onAccepted: phone.field.forceActiveFocus()
            }
            LabeledField {
                id: phone
                objectName: "registerMobile"
                Layout.fillWidth: true
                label: qsTrId("phoneLabel")
                error: screen.fieldErrors.registerMobile || ""
                inputMethodHints: Qt.ImhDialableCharactersOnly
                onEdited: text => screen.s.registerMobile = text
                onAccepted: password.field.forceActiveFocus()
            }
            LabeledField {
                id: password
                objectName: "registerPassword"
                Layout.fillWidth: true
                label: qsTrId("passwordLabel")
                error: screen.fieldErrors.registerPassword || ""
                password: true
                onEdited: text => screen.s.registerPassword = text
                onAccepted: confirm.field.forceActiveFocus()
            }
            LabeledField {
                id: confirm
                objectName: "registerConfirmPassword"
                Layout.fillWidth: true
                label: qsTrId("confirmNewPasswordLabel")
                error: screen.fieldErrors.registerConfirmPassword || ""
                password: true
                onEdited: text => screen.s.registerConfirmPassword = text
                onAccepted: screen.s.doRegister()
            }

            AppButton {
                objectName: "registerButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                highlighted: true
                text: qsTrId("register")
                onClicked: screen.s.doRegister()
                enabled: !screen.s.running
            }

            PlainLabel {
                objectName: "registerMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.s.registerMessage
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Material.color(Material.Red)
            }
        }
    }
}
