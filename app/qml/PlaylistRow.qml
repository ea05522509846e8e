import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// One playlist in a list: artwork, title, owner and length. A click opens it.
Item {
    id: row

    required property int index
    required property string keyId
    required property string title
    required property string artist
    required property string artworkUrl
    required property int trackCount

    signal activated()

    readonly property string details: {
        const tracks = trackCount === 1 ? "1 track" : trackCount + " tracks"
        return artist !== "" ? artist + " · " + tracks : tracks
    }

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: 480
    implicitHeight: Math.max(48, texts.implicitHeight + 10)

    Accessible.role: Accessible.ListItem
    Accessible.name: artist !== "" ? title + ", " + artist : title
    Accessible.description: details
    Accessible.onPressAction: row.activated()
    ListView.onPooled: visible = false
    ListView.onReused: visible = true

    readonly property color background: mouse.containsMouse
        ? Qt.tint(Theme.contentBackground, Theme.hover) : Theme.contentBackground

    Rectangle {
        anchors.fill: parent
        color: row.background
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        color: "transparent"
        border.width: 2
        border.color: Theme.accent
        radius: 3
        visible: row.ListView.isCurrentItem && row.ListView.view.activeFocus
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activated()
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        Artwork {
            backdrop: row.background
            url: row.artworkUrl
            placeholderIcon: "view-media-playlist"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
        }
        ColumnLayout {
            id: texts
            spacing: 1
            Layout.fillWidth: true
            Label {
                text: row.title
                font.pointSize: Theme.bodySize
                color: Theme.palette.text
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Label {
                text: row.details
                font.pointSize: Theme.captionSize
                color: Theme.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
    }
}
