import QtQuick
import Tolvena

// An icon button for an on/off state of the model's (liked, reposted): a
// screen reader hears it as checkable, checked while `active`.
IconButton {
    property bool active

    Accessible.checkable: true
    Accessible.checked: active
    // With accessibility on, the button writes its own state (never checked)
    // over this binding once it is complete: a row made for a state already
    // on would read as off until the value changed.
    Accessible.onCheckedChanged: if (Accessible.checked !== active) Accessible.checked = Qt.binding(() => active)
}
