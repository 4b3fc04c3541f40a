pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
    // setting that did not hold): the window's first frame does not show it. It is named by its file, so
    // that not even its types are loaded before.
    property Item content: null
    onAboutToShow: {
        if (drawer.content !== null)
            return
        const content = Qt.createComponent(Qt.resolvedUrl("DrawerContent.qml"))
        drawer.content = content.createObject(drawer.contentItem, { drawer: drawer }) as Item
    }
}
