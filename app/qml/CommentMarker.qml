import QtQuick
import QtQuick.Controls
import Tolvena

// A comment on the seek bar, or a group of comments whose avatars would
// overlap: the first commenter's round avatar, with a count for a group.
// Hovering or focusing it shows who said what (as plain text, whatever the
// comment holds); Press or a click seeks to the moment.
Item {
    id: marker

    required property int index
    required property real markerX
    required property int commentCount
    required property real atMs
    required property string avatarUrl
    required property string accessibleName
    required property var preview
    required property int more
    // What lies behind the round avatar (its corners are painted with it).
    property color backdrop: Theme.chromeBackground
    // Whether Tab stops here: one marker of the bar at a time, the arrows
    // move between them.
    property bool tabStop: false

    signal activated(real ms)
    signal stepped(int by)

    x: Math.round(markerX - width / 2)
    activeFocusOnTab: tabStop
    z: activeFocus || hover.hovered ? 1 : 0

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: preview.map(line => line.username + ": " + line.body).join("\n")
    Accessible.focusable: true
    Accessible.onPressAction: activated(atMs)
    Keys.onReturnPressed: activated(atMs)
    Keys.onEnterPressed: activated(atMs)
    Keys.onLeftPressed: stepped(-1)
    Keys.onRightPressed: stepped(1)

    Artwork {
        anchors.fill: parent
        url: marker.avatarUrl
        radius: width / 2
        backdrop: marker.backdrop
        placeholderIcon: "avatar-default"
        fillOpacity: 0.3
    }
    // A ring in the backdrop's colour keeps neighbours apart.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: marker.activeFocus ? Theme.accent : marker.backdrop
    }
    // The count of a group, on the lower right: clear of the waveform above
    // and within the room kept between markers.
    Rectangle {
        objectName: "commentCount"
        visible: marker.commentCount > 1
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: -4
        anchors.bottomMargin: -2
        z: 1  // over the focus ring
        width: Math.max(height, countLabel.implicitWidth + 4)
        height: countLabel.implicitHeight
        radius: height / 2
        color: Theme.accent
        border.width: 1
        border.color: marker.backdrop
        Label {
            id: countLabel
            anchors.centerIn: parent
            text: marker.commentCount > 99 ? "99+" : marker.commentCount
            font.pixelSize: 8
            font.bold: true
            color: Theme.palette.highlightedText
        }
    }
    // The focus ring.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.accent
        visible: marker.activeFocus
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: marker.activated(marker.atMs) }

    ToolTip {
        objectName: "commentPopup"
        visible: hover.hovered || marker.activeFocus
        delay: hover.hovered ? 200 : 0
        x: Math.round((marker.width - width) / 2)
        y: -height - 8
        // The window's colours, which the text follows in either palette.
        background: Rectangle {
            color: Theme.chromeBackground
            border.color: Theme.divider
            radius: 4
        }
        contentItem: Column {
            spacing: 4
            Repeater {
                model: marker.preview
                Column {
                    required property var modelData
                    width: Math.min(implicitWidth, 320)
                    Label {
                        text: modelData.username + "  ·  " + modelData.time
                        textFormat: Text.PlainText
                        font.pointSize: Theme.captionSize
                        font.bold: true
                        width: Math.min(implicitWidth, 320)
                        elide: Text.ElideRight
                    }
                    Label {
                        text: modelData.body
                        textFormat: Text.PlainText
                        font.pointSize: Theme.captionSize
                        width: Math.min(implicitWidth, 320)
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                }
            }
            Label {
                visible: marker.more > 0
                text: "and " + marker.more + " more"
                font.pointSize: Theme.captionSize
                color: Theme.secondary
            }
        }
    }
}
