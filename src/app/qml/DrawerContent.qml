pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke

// The navigation drawer's content: the logo on blue, then the entries for the login state, the reason a
// setting did not hold, and the version. Each entry closes the drawer and starts its action.
ColumnLayout {
    id: content

    // The drawer it fills.
    required property Drawer drawer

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
                content.drawer.close()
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
