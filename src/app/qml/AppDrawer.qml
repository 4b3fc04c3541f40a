pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke

// The navigation drawer: the logo on blue, then the entries for the login state. Each entry starts its
// action and closes the drawer.
Drawer {
    id: drawer
    objectName: "drawer"

    // The drawer comes in from the side where the page starts: the right in Persian, the left in English.
    // The side changes only while the drawer is closed: a drawer whose edge changes as it closes opens
    // again on the new side.
    edge: Qt.RightEdge
    function followLanguage() {
        if (!drawer.visible)
            drawer.edge = Router.language === "en" ? Qt.LeftEdge : Qt.RightEdge
    }
    Component.onCompleted: followLanguage()
    onClosed: followLanguage()
    Connections {
        target: Router
        function onLanguageChanged() { drawer.followLanguage() }
        // The entry closed the drawer before it ran: it opens again to show why nothing changed.
        function onSettingNotSaved() { drawer.open() }
    }
    width: Math.min(parent ? parent.width * 0.8 : 304, 304)
    height: parent ? parent.height : 0

    property bool softwareRendering: false
    FlatWithoutShaders { part: drawer.background; software: drawer.softwareRendering }

    // The content is made when the drawer first starts to open (the button, a swipe from the edge, or a
    // setting that did not hold): the window's first frame does not show it.
    property Item content: null
    onAboutToShow: {
        if (drawer.content === null)
            drawer.content = drawerContent.createObject(drawer.contentItem) as Item
    }

    Component {
        id: drawerContent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            LayoutMirroring.enabled: Router.language !== "en"
            LayoutMirroring.childrenInherit: true

            Rectangle {
                objectName: "drawerHeader"
                Layout.fillWidth: true
                Layout.preferredHeight: 168
                color: Material.color(Material.Blue)

                Image {
                    objectName: "drawerLogo"
                    anchors.centerIn: parent
                    source: "qrc:/Lumivoke/logo.png"
                    sourceSize.width: 120
                    sourceSize.height: 120
                    fillMode: Image.PreserveAspectFit
                    Accessible.role: Accessible.Graphic
                    Accessible.name: Router.title
                }
            }

            Repeater {
                model: Router.drawerEntries
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "drawerEntry_" + modelData.item
                    Layout.fillWidth: true
                    focusPolicy: Qt.StrongFocus
                    text: qsTrId(modelData.key)
                    Accessible.name: text
                    // The drawer is closed first: signing out rebuilds the entries, and this one with them.
                    onClicked: {
                        drawer.close()
                        Router.openDrawerItem(modelData.item)
                    }
                    KeyActivation.onActivated: clicked()
                    Accessible.onPressAction: clicked()
                }
            }

            // Why the language entry's last switch did not hold, in the language the screens kept.
            Label {
                objectName: "drawerSettingsError"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: Router.settingsError !== ""
                text: Router.settingsError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Material.color(Material.Red)
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            // The app's name and version (the build's, which main gives the application), small, under the entries.
            PlainLabel {
                objectName: "drawerVersion"
                Layout.fillWidth: true
                Layout.margins: 16
                visible: Qt.application.version !== ""
                text: Router.title + " " + Qt.application.version
                font.pixelSize: 12
                color: Material.hintTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }
}
