pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl as MaterialImpl
import QtQuick.Layouts
import Lumivoke.Controls
import Lumivoke.Scheduler

// One relay's panel on the scheduler page: the timer switch with "Enable <relay>", the seven day buttons
// (Sunday first), the start and end times, and the on and off durations. Everything but the switch is
// disabled while the timer is off, and keeps showing its values.
SectionCard {
    id: panel

    required property var modelData
    required property int index
    property SchedulerState screenState: null
    readonly property RelayData relay: modelData
    readonly property bool timerOn: relay !== null && relay.timerEnabled

    objectName: "relayPanel_" + index

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Switch {
            id: timerSwitch
            objectName: "timerSwitch_" + panel.index
            checked: panel.timerOn
            focusPolicy: Qt.StrongFocus
            Accessible.name: enableLabel.text
            onToggled: {
                panel.screenState.setTimerEnabled(panel.index, checked)
                checked = Qt.binding(() => panel.timerOn)
            }
            function flip() {
                toggle()
                toggled()
            }
            KeyActivation.onActivated: flip()
            Accessible.onPressAction: flip()
            Accessible.onToggleAction: flip()
            // The handle of the Material style's indicator carries the shadow.
            FlatWithoutShaders {
                part: (timerSwitch.indicator as MaterialImpl.SwitchIndicator)?.handle ?? null
                software: panel.softwareRendering
            }
        }
        PlainLabel {
            id: enableLabel
            objectName: "enableLabel_" + panel.index
            Layout.fillWidth: true
            text: panel.screenState.enableLabel(panel.index)
            font.pixelSize: 16
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }

    Flow {
        objectName: "days_" + panel.index
        Layout.fillWidth: true
        spacing: 6

        Repeater {
            model: 7
            delegate: DayButton {
                required property int index
                objectName: "day_" + panel.index + "_" + index
                text: panel.screenState.dayLabel(index)
                selected: panel.relay.selectedDays[index] === true
                enabled: panel.timerOn
                onClicked: panel.screenState.toggleDay(panel.index, index)
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        TimeField {
            objectName: "startTime_" + panel.index
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            enabled: panel.timerOn
            label: qsTrId("startTimeLabel")
            timeText: panel.relay.startTimeShown
            onActivated: panel.screenState.selectTime(panel.index, true)
        }
        TimeField {
            objectName: "endTime_" + panel.index
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            enabled: panel.timerOn
            label: qsTrId("endTimeLabel")
            timeText: panel.relay.endTimeShown
            onActivated: panel.screenState.selectTime(panel.index, false)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        DurationField {
            objectName: "onDuration_" + panel.index
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            enabled: panel.timerOn
            label: qsTrId("onDurationLabel")
            holder: panel.relay.onDurationInput
            screenState: panel.screenState
        }
        DurationField {
            objectName: "offDuration_" + panel.index
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            enabled: panel.timerOn
            label: qsTrId("offDurationLabel")
            holder: panel.relay.offDurationInput
            screenState: panel.screenState
        }
    }
}
