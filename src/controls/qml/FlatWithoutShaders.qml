import QtQml
import QtQuick

// Material draws a control's shadow through a shader effect, and with the software renderer (no GPU, or
// QT_QUICK_BACKEND=software) a part drawn that way disappears altogether: app bar, card, dialog and drawer
// backgrounds, button faces, switch knobs. There the part's layer is switched off, so it is drawn flat.
// A part that is to cast no shadow anywhere is given `software` true as well.
Binding {
    id: flat

    // The part whose layer carries the shadow, and whether the window renders in software.
    property Item part: null
    property bool software: false

    target: flat.part !== null ? flat.part.layer : null
    property: "enabled"
    value: false
    when: flat.software && flat.part !== null
    restoreMode: Binding.RestoreBindingOrValue
}
