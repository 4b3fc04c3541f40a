import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Account
import Lumivoke

// The Login screen: one card in the middle of the page.
FocusScope {
    id: screen
    objectName: "viewLogin"

    implicitHeight: card.implicitHeight + 48
    focus: true
    readonly property LoginState s: Router.login

    // The user-name field has the keyboard when the screen opens.
    Component.onCompleted: usernameField.forceActiveFocus()

    // The card's shadow is drawn beside it rather than by the style, whose shadow the first frame pays for.
    CardShadow {
        card: card
    }

    Pane {
        id: card
        objectName: "loginCard"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        padding: 20
        Material.elevation: 0
        Material.background: "white"

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6

            PlainLabel {
                objectName: "usernameLabel"
                text: qsTrId("usernameLabel")
                font.pixelSize: 13
                color: usernameField.activeFocus ? Material.accentColor : Material.secondaryTextColor
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
            }
            TextField {
                id: usernameField
                objectName: "usernameField"
                Layout.fillWidth: true
                focus: true
                Accessible.name: qsTrId("usernameLabel")
                horizontalAlignment: TextInput.AlignLeft
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                // The starting text is taken once, when the screen is created.
                Component.onCompleted: text = screen.s.loginUsernameInitial
                onTextEdited: screen.s.loginUsername = text
                // Enter moves on to the password.
                onAccepted: passwordField.forceActiveFocus()
            }

            PlainLabel {
                objectName: "passwordLabel"
                text: qsTrId("passwordLabel")
                font.pixelSize: 13
                color: passwordField.activeFocus ? Material.accentColor : Material.secondaryTextColor
                Layout.fillWidth: true
                Layout.topMargin: 6
                horizontalAlignment: Text.AlignLeft
            }
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                Accessible.name: qsTrId("passwordLabel")
                horizontalAlignment: TextInput.AlignLeft
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onTextEdited: screen.s.loginPassword = text
                onAccepted: screen.s.doLogin()
            }

            AppButton {
                objectName: "loginButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                highlighted: true
                text: qsTrId("login")
                onClicked: screen.s.doLogin()
                enabled: !screen.s.running
            }

            PlainLabel {
                objectName: "loginMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.s.loginMessage
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Material.color(Material.Red)
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8

                AppButton {
                    objectName: "registerButton"
                    shadowed: false
                    text: qsTrId("register")
                    onClicked: screen.s.showRegister()
                }
                AppButton {
                    objectName: "forgetPasswordButton"
                    shadowed: false
                    text: qsTrId("forgetPassword")
                    onClicked: screen.s.showForgetPassword()
                }
            }

            AppButton {
                objectName: "downloadWindowsButton"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: qsTrId("downloadWindowsApp")
                onClicked: screen.s.openDownloadLink("windowsapp.zip")
            }
            AppButton {
                objectName: "downloadAndroidButton"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: qsTrId("downloadAndroidApp")
                onClicked: screen.s.openDownloadLink("app-release.apk")
            }
        }
    }
}
