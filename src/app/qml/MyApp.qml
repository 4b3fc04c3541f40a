import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke

// The application window: Material theme from a blue primary colour, the home page, the message dialogs
// and the busy bar above everything.
ApplicationWindow {
    id: window
    objectName: "appWindow"

    width: 420
    height: 760
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: MyHomePageState.tr("appTitle")

    Material.theme: Material.Light
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    // Closing the window asks first; only the exit dialog's "yes" ends the program.
    onClosing: close => {
        close.accepted = false
        MyHomePageState.onBackPressed()
    }

    MyHomePage {
        id: home
        anchors.fill: parent
    }

    // The mouse's back button is a back request; every other button passes through to what lies below.
    MouseArea {
        objectName: "backButtonArea"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: MyHomePageState.backRequested()
    }

    MessageDialog {
        presenter: MyHomePageState.dialogs
        softwareRendering: home.softwareRendering
    }

    LoadingBar {
        parent: Overlay.overlay
        shown: MyHomePageState.loadingOverlay.shown
    }
}
