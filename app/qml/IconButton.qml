import QtQuick
import QtQuick.Controls
import Tolvena

// A flat button showing one icon. Its tooltip is also its accessible name,
// and it answers the screen reader's Press action.
ToolButton {
    id: control

    property string iconName
    property string tip
    property color tint: Theme.secondary
    property int iconSize: 16

    display: AbstractButton.IconOnly
    text: tip
    icon.name: iconName
    icon.source: Theme.iconSource(iconName)
    icon.color: tint
    icon.width: iconSize
    icon.height: iconSize
    padding: 4
    focusPolicy: Qt.TabFocus
    opacity: enabled ? 1.0 : 0.4

    ToolTip.text: tip
    ToolTip.visible: tip !== "" && hovered
    ToolTip.delay: 600

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.name: tip
    Accessible.onPressAction: clicked()
}
