pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Devices
import Lumivoke

// The boards' own access points in range, the strongest first, to pick the one the exchange joins; a
// button searches again, and one line says why there is no list. Shown only when the exchange joins the
// access point itself; it searches once when it appears.
ColumnLayout {
    id: picker

    required property DeviceExchange exchange

    visible: picker.exchange.autoJoin
    Layout.fillWidth: true
    spacing: 4

    Component.onCompleted: if (picker.exchange.autoJoin) picker.exchange.scanAccessPoints()

    PlainLabel {
        objectName: "boardWifiTitle"
        Layout.fillWidth: true
        text: qsTrId("boardWifiTitle")
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
    Repeater {
        model: picker.exchange.accessPoints
        delegate: AppButton {
            id: accessPoint
            required property string modelData
            readonly property bool chosen: picker.exchange.chosenAccessPoint === modelData
            objectName: "boardWifi_" + modelData
            Layout.fillWidth: true
            text: modelData
            // A network's name as it is: the style would put a button's text in capitals.
            font.capitalization: Font.MixedCase
            // Chosen: in the accent colour, and said so to a screen reader.
            highlighted: chosen
            Accessible.checkable: true
            Accessible.checked: chosen
            onClicked: picker.exchange.chosenAccessPoint = accessPoint.modelData
        }
    }
    SmallMessage {
        objectName: "boardWifiMessage"
        text: picker.exchange.accessPointsMessage
    }
    AppButton {
        objectName: "boardWifiRefresh"
        Layout.fillWidth: true
        flat: true
        text: qsTrId("searchBoardWifi")
        enabled: !picker.exchange.scanning
        onClicked: picker.exchange.scanAccessPoints()
    }
}
