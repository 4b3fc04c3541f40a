pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumivoke.Controls
import Lumivoke

// The page frame every screen shares: the app bar with the drawer button, the title and the screen's
// actions; the drawer; and the body, which shows the current screen's file.
Page {
    id: page
    objectName: "homePage"

    // Persian lays the page out right to left, English left to right.
    LayoutMirroring.enabled: Router.language !== "en"
    LayoutMirroring.childrenInherit: true

    // True when the window renders without a GPU; see FlatWithoutShaders.
    readonly property bool softwareRendering: GraphicsInfo.api === GraphicsInfo.Software

    // The page's first build; later builds come from the state.
    Component.onCompleted: Router.rebuild()

    header: ToolBar {
        id: appBar
        objectName: "appBar"
        Material.foreground: "white"

        FlatWithoutShaders { part: appBar.background; software: page.softwareRendering }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ToolButton {
                id: menuButton
                objectName: "menuButton"
                Accessible.name: qsTrId("openNavigationMenu")
                Accessible.onPressAction: clicked()
                focusPolicy: Qt.StrongFocus
                onClicked: drawer.open()
                KeyActivation.onActivated: clicked()
                contentItem: Item {
                    implicitWidth: 24
                    implicitHeight: 24
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Repeater {
                            model: 3
                            Rectangle {
                                width: 18
                                height: 2
                                radius: 1
                                color: menuButton.Material.foreground
                            }
                        }
                    }
                }
            }

            PlainLabel {
                objectName: "titleLabel"
                Layout.fillWidth: true
                leftPadding: 8
                rightPadding: 8
                text: Router.title
                font.pixelSize: 20
                elide: Label.ElideRight
                verticalAlignment: Qt.AlignVCenter
            }

            // The screen's actions. The button is named by its file: the Login screen has none, and
            // its drawing (a shape) would load Qt Quick Shapes before the first frame.
            Repeater {
                model: Router.appBarActions
                delegate: Loader {
                    id: action
                    required property string modelData
                    readonly property bool back: modelData === "back"
                    Component.onCompleted: setSource(Qt.resolvedUrl("Controls/AppBarButton.qml"), {
                                                         objectName: "action_" + action.modelData,
                                                         glyph: action.back ? "back" : "plus"
                                                     })
                    onLoaded: (action.item as T.AbstractButton).clicked.connect(
                                  () => action.back ? Router.goBack() : Router.deviceList.addDevice())
                    // The tooltip follows the language.
                    Binding {
                        target: action.item
                        property: "tip"
                        value: action.back ? qsTrId("back") : qsTrId("addDevice")
                        when: action.item !== null
                    }
                }
            }
        }
    }

    AppDrawer {
        id: drawer
        softwareRendering: page.softwareRendering
    }

    // The body scrolls vertically as one piece. The screen fills at least the visible area; a screen
    // taller than that makes the body scroll. The device list keeps its own height at the visible area
    // and scrolls inside, so that it creates rows only for what is in sight.
    Flickable {
        id: body
        objectName: "body"
        anchors.fill: parent
        contentWidth: width
        contentHeight: screenLoader.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        // Tab may move the keyboard to a control below or above the visible part of a long screen:
        // the body scrolls just enough to show it.
        function reveal(item) {
            let inside = item
            while (inside && inside !== screenLoader)
                inside = inside.parent
            if (!inside)
                return
            const top = item.mapToItem(body.contentItem, 0, 0).y
            const bottom = top + item.height
            if (top < body.contentY)
                body.contentY = Math.max(0, top - 8)
            else if (bottom > body.contentY + body.height)
                body.contentY = Math.min(body.contentHeight - body.height, bottom - body.height + 8)
        }
        Connections {
            target: page.Window.window
            function onActiveFocusItemChanged() { body.reveal(page.Window.activeFocusItem) }
        }

        Loader {
            id: screenLoader
            objectName: "screenLoader"
            width: body.width
            height: Math.max(body.height, item ? (item as Item).implicitHeight : 0)
            focus: true

            // A new generation means the screen is created anew, so its fields take their starting
            // texts again; rebuilds within one generation keep the screen and what was typed.
            readonly property int generation: Router.screenGeneration
            property int shownGeneration: -1

            function showCurrentScreen() {
                if (shownGeneration === generation)
                    return
                shownGeneration = generation
                active = false
                // Until the stored state has been read no screen is shown, only the logo. A screen with a
                // state of its own for this visit is handed it.
                const file = !Router.restored || Router.screen === "" ? "" : Router.screenSource
                if (file !== "" && Router.visit !== null)
                    setSource(file, { screenState: Router.visit })
                else
                    source = file
                body.contentY = 0
                active = true
            }

            onGenerationChanged: showCurrentScreen()
            Component.onCompleted: showCurrentScreen()
        }
    }

    // Read only while it shows: an image's first reading loads every image format plugin.
    Image {
        objectName: "startLogo"
        anchors.centerIn: parent
        visible: !Router.restored
        source: visible ? "qrc:/Lumivoke/logo.png" : ""
        sourceSize.width: 120
        sourceSize.height: 120
        Accessible.role: Accessible.Graphic
        Accessible.name: Router.title
    }

    // Back requests: Escape, Alt+Left or the platform's back key. Blocked while a dialog or the drawer
    // is open; those close on Escape themselves. A page pushed over this one takes them.
    Shortcut {
        // Qt 6.4's qmllint does not resolve StandardKey (a value type's enum) and takes it for unqualified.
        sequences: ["Esc", "Alt+Left", StandardKey.Back] // qmllint disable unqualified
        enabled: page.StackView.view === null || page.StackView.status === StackView.Active
        onActivated: Router.backRequested()
        // StandardKey.Back repeats Alt+Left on some platforms; the repeat must not swallow the key.
        onActivatedAmbiguously: Router.backRequested()
    }
}
