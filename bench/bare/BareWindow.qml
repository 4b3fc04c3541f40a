import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The yardstick of bench_startup: a Qt Quick Controls window in the Material style with the same kind
// of content as the client's Login screen (a tool bar, two text fields, three buttons), right to left.
ApplicationWindow {
    width: 420
    height: 760
    visible: true
    title: "Bare"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Material.theme: Material.Light
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2630" }
            Label {
                text: "ورود"
                elide: Label.ElideRight
                Layout.fillWidth: true
                font.pixelSize: 18
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        TextField {
            Layout.fillWidth: true
            placeholderText: "نام کاربری"
        }
        TextField {
            Layout.fillWidth: true
            placeholderText: "رمز عبور"
            echoMode: TextInput.Password
        }
        Button {
            Layout.fillWidth: true
            text: "ورود"
            highlighted: true
        }
        Button {
            Layout.fillWidth: true
            text: "ثبت نام"
            flat: true
        }
        Button {
            Layout.fillWidth: true
            text: "فراموشی رمز عبور"
            flat: true
        }
        Item { Layout.fillHeight: true }
    }
}
