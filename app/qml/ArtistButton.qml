import QtQuick
import QtQuick.Controls
import Tolvena

// An artist's name that opens their page, shown as text that underlines
// under the pointer. Disabled (a person not known), it is plain text and a
// click goes to what lies beneath.
AbstractButton {
    id: control

    property color color: Theme.secondary
    property real pointSize: Theme.captionSize

    padding: 0
    hoverEnabled: enabled
    focusPolicy: Qt.TabFocus
    // The name's own width, measured apart: Qt 6.4 reports an elided
    // label's implicit width as the elided one, and a layout would then
    // keep the name cut short for good.
    implicitWidth: Math.ceil(metrics.advanceWidth) + 1
    implicitHeight: label.implicitHeight
    background: null
    contentItem: Label {
        id: label
        text: control.text
        font.pointSize: control.pointSize
        font.underline: control.enabled && (control.hovered || control.visualFocus)
        color: control.color
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    TextMetrics {
        id: metrics
        font: label.font
        text: control.text
    }
    HoverHandler {
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: enabled ? "Show the artist's page" : ""
    Accessible.onPressAction: if (enabled) clicked()
}
