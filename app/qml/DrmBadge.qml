import QtQuick
import QtQuick.Controls
import Tolvena

// Marks a track the service only offers encrypted.
Label {
    readonly property string explanation:
        "DRM-protected - SoundCloud only serves this track as encrypted HLS, which tolvena can't play"

    text: "DRM"
    font.pixelSize: 9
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
