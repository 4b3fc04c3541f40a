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
    // The scheduler page is named by its file, so that its types are loaded when it is first pushed and
    // not with the window.
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        focus: true
        readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
        initialItem: homePage

        // The state of the scheduler page on top, while there is one.
        property SchedulerState schedulerShown: null
        onDepthChanged: if (depth === 1) schedulerShown = null
    }

    Component {
        id: homePage
        PageFrame { }
    }

    Connections {
        target: Router.schedule
        function onSchedulerPageRequested(page) {
            navigator.schedulerShown = page
            navigator.push(Qt.resolvedUrl("Scheduler/SchedulerPage.qml"), { screenState: page })
        }
    }

    // The mouse's back button is a back request of the page on top; every other button passes through to
    // what lies below.
    MouseArea {
        objectName: "backButtonArea"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: navigator.schedulerShown !== null ? navigator.schedulerShown.cancel()
                                                     : Router.backRequested()
    }

    // The message dialog and the busy bar are made when first needed, since the window's first frame
    // shows neither; once made they stay. Both are named by their files, so that not even their types are
    // loaded before.
    Loader {
        id: dialogLoader
        readonly property QmlDialogPresenter presenter: Router.dialogs as QmlDialogPresenter
        readonly property bool wanted: presenter !== null && presenter.open
        readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software
        active: wanted
        onWantedChanged: if (wanted) active = true
        source: "MessageDialog.qml"
        Binding {
            target: dialogLoader.item
            property: "presenter"
            value: dialogLoader.presenter
            when: dialogLoader.item !== null
        }
        Binding {
            target: dialogLoader.item
            property: "softwareRendering"
            value: dialogLoader.softwareRendering
            when: dialogLoader.item !== null
        }
    }

    Loader {
        id: busyLoader
        readonly property bool wanted: Router.loadingOverlay.shown
        active: wanted
        onWantedChanged: if (wanted) active = true
        source: "LoadingBar.qml"
        Binding {
            target: busyLoader.item
            property: "parent"
            value: busyLoader.Overlay.overlay
            when: busyLoader.item !== null
        }
        Binding {
            target: busyLoader.item
            property: "shown"
            value: busyLoader.wanted
            when: busyLoader.item !== null
        }
    }
}
