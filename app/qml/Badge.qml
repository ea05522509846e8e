import QtQuick
import QtQuick.Controls
import Tolvena

// A small tag on a track that says what the service allows of it; the
// explanation is its tooltip and what a screen reader hears.
Label {
    property string explanation

    font.pointSize: Theme.badgeSize
    font.bold: true
    color: Theme.secondary
    leftPadding: 4
    rightPadding: 4
    topPadding: 1
    bottomPadding: 1
    background: Rectangle {
        radius: 4
        color: Theme.secondary
        opacity: 0.18
    }

    HoverHandler { id: hover }
    ToolTip.text: explanation
    ToolTip.visible: hover.hovered
    ToolTip.delay: 400
    Accessible.role: Accessible.StaticText
    Accessible.name: explanation
}
