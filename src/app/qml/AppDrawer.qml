pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke

// The navigation drawer: the logo on blue, then the entries for the login state. Each entry starts its
// action and closes the drawer.
Drawer {
    id: drawer
    objectName: "drawer"

    // Right to left: the drawer comes in from the start side of a Persian page.
    edge: Qt.RightEdge
    width: Math.min(parent ? parent.width * 0.8 : 304, 304)
    height: parent ? parent.height : 0

    property bool softwareRendering: false
    FlatWithoutShaders { part: drawer.background; software: drawer.softwareRendering }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        LayoutMirroring.enabled: true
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
                text: Router.tr(modelData.key)
                Accessible.name: text
                // The drawer is closed first: signing out rebuilds the entries, and this one with them.
                onClicked: {
                    drawer.close()
                    Router.openDrawerItem(modelData.item)
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.onPressAction: clicked()
            }
        }

        // The app's name and version (the build's, which main gives the application), small, under the entries.
        Label {
            objectName: "drawerVersion"
            Layout.fillWidth: true
            Layout.margins: 16
            visible: Qt.application.version !== ""
            text: Router.tr("appTitle") + " " + Qt.application.version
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
