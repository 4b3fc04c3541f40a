import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivoke.Scheduler
import Lumivoke

// The application window: Material theme from a blue primary colour, the page frame, the message dialogs
// and the busy bar above everything.
ApplicationWindow {
    id: window
    objectName: "appWindow"

    width: 420
    height: 760
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: Router.title

    Material.theme: Material.Light
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    // Closing the window hides it when the program stays in the tray; else it asks first, and only the
    // exit dialog's "yes" ends the program.
    onClosing: close => {
        close.accepted = false
        if (Router.closeRequested())
            window.hide()
    }

    // The tray's "open the window".
    Connections {
        target: Router.tray
        function onWindowRequested() {
            window.show()
            window.raise()
            window.requestActivate()
        }
    }

    // The page frame, and the pages pushed over it (the scheduler page). The stack makes and owns them.
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        focus: true
        readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
        initialItem: homePage
    }

    Component {
        id: homePage
        PageFrame { }
    }

    Component {
        id: schedulerScreen
        SchedulerPage { }
    }

    Connections {
        target: Router.schedule
        function onSchedulerPageRequested(page) {
            navigator.push(schedulerScreen, { screenState: page })
        }
    }

    // The mouse's back button is a back request of the page on top; every other button passes through to
    // what lies below.
    MouseArea {
        objectName: "backButtonArea"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: navigator.depth > 1 ? (navigator.currentItem as SchedulerPage).goBack()
                                       : Router.backRequested()
    }

    // The message dialog and the busy bar are made when first needed, since the window's first frame
    // shows neither; once made they stay.
    Loader {
        readonly property QmlDialogPresenter presenter: Router.dialogs as QmlDialogPresenter
        readonly property bool wanted: presenter !== null && presenter.open
        active: wanted
        onWantedChanged: if (wanted) active = true
        sourceComponent: Item {
            id: dialogHost
            MessageDialog {
                presenter: Router.dialogs as QmlDialogPresenter
                softwareRendering: dialogHost.GraphicsInfo.api === GraphicsInfo.Software
            }
        }
    }

    Loader {
        readonly property bool wanted: Router.loadingOverlay.shown
        active: wanted
        onWantedChanged: if (wanted) active = true
        sourceComponent: LoadingBar {
            parent: Overlay.overlay
            shown: Router.loadingOverlay.shown
        }
    }
}
