import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// One track of a list: artwork, title and artist (whose name opens their
// page), the like and repost buttons, a DRM, unavailable or preview badge and
// the duration (the whole track's, for a preview). A click anywhere else
// plays it.
Item {
    id: row

    required property int index
    required property double trackId
    required property string title
    required property string artist
    required property double artistId
    required property string artworkUrl
    required property string durationHuman
    required property bool drmProtected
    required property bool blocked
    required property bool preview
    required property string fullDurationHuman
    required property bool liked
    required property bool reposted
    required property bool playing
    // The queue's rows: which entry, and the heading it sits under.
    required property double entryKey
    required property string section

    signal activated()
    signal contextMenuRequested()
    // The queue's and the person's own playlist's rows move by drag:
    // dropped where the pointer let go.
    property bool draggable: false
    property bool dragging: false
    property real dragOffset: 0
    signal dropped(real sceneY)
    // A row can be carried out of its list (onto a playlist); the list
    // sets `carryTaken` when something took it, and the row then stays.
    property bool carriable: false
    property bool carryTaken: false
    signal carryStarted()
    signal carryMoved(real sceneX, real sceneY)
    signal carryEnded()
    signal carryCanceled()

    readonly property real dimmed: drmProtected || blocked ? 0.45 : 1.0
    readonly property color background: playing
        ? Qt.tint(Theme.contentBackground, Qt.rgba(1.0, 0.33, 0.0, 0.14))
        : (mouse.containsMouse ? Qt.tint(Theme.contentBackground, Theme.hover)
                               : Theme.contentBackground)

    width: ListView.view ? ListView.view.width : implicitWidth
    z: dragging ? 10 : 0
    transform: Translate { y: row.dragOffset }
    implicitWidth: 480
    // Taller with a larger desktop font.
    implicitHeight: Math.max(40, texts.implicitHeight + 8)

    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + artist
    Accessible.description: preview ? fullDurationHuman + ", preview only" : durationHuman
    Accessible.selectable: true
    Accessible.selected: playing
    Accessible.onPressAction: row.activated()
    // A row waiting in the list's pool is only culled, and a screen reader
    // would still find it, with the track it showed last, among the rows.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true

    Rectangle {
        anchors.fill: parent
        color: row.background
    }
    // Where the keyboard is, once the list has the focus.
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
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        // A drag of a row is the row's, not the list's scrolling.
        preventStealing: row.draggable || row.carriable
        property point pressScene
        property bool started: false
        property bool dragged: false
        onPressed: (event) => {
            pressScene = mapToItem(null, event.x, event.y)
            started = false
            dragged = false
        }
        onPositionChanged: (event) => {
            if (!(row.draggable || row.carriable) || !(event.buttons & Qt.LeftButton)) return
            const at = mapToItem(null, event.x, event.y)
            const dy = at.y - pressScene.y
            if (!started && Math.max(Math.abs(at.x - pressScene.x), Math.abs(dy)) > 6) {
                started = true
                row.dragging = row.draggable
                row.carryTaken = false
                if (row.carriable) row.carryStarted()
            }
            if (!started) return
            if (row.dragging) row.dragOffset = dy
            if (row.carriable) row.carryMoved(at.x, at.y)
        }
        onReleased: (event) => {
            if (!started) return
            started = false
            dragged = true
            const y = mapToItem(null, event.x, event.y).y
            if (row.carriable) row.carryEnded()
            const moved = row.dragging && !row.carryTaken
            row.dragging = false
            row.dragOffset = 0
            if (moved) row.dropped(y)
        }
        onCanceled: {
            if (started && row.carriable) row.carryCanceled()
            started = false
            row.dragging = false
            row.dragOffset = 0
        }
        onClicked: (event) => {
            if (dragged) return
            if (event.button === Qt.RightButton) row.contextMenuRequested()
            else row.activated()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        spacing: 10

        Artwork {
            url: row.artworkUrl
            backdrop: row.background
            opacity: row.dimmed
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
        }
        ColumnLayout {
            id: texts
            spacing: 1
            Layout.fillWidth: true
            Label {
                objectName: "title"
                text: row.title
                font.pointSize: Theme.bodySize
                color: row.playing ? Theme.nowPlayingOrange : Theme.palette.text
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            ArtistButton {
                objectName: "artistButton"
                text: row.artist
                enabled: row.artistId > 0
                focusPolicy: row.ListView.isCurrentItem ? Qt.TabFocus : Qt.NoFocus
                onClicked: App.openPerson(row.artistId)
                // As wide as the name, less when the row is narrow: a click
                // beside the name plays the row.
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
            }
        }
        RowLayout {
            objectName: "trailing"
            spacing: 6
            opacity: row.dimmed

            DrmBadge {
                visible: row.drmProtected
            }
            BlockedBadge {
                visible: row.blocked
            }
            PreviewBadge {
                visible: row.preview
            }
            // Only the keyboard's row offers its buttons to Tab: rows kept
            // off screen for scrolling must not take the focus out of sight.
            LikeButton {
                trackId: row.trackId
                trackTitle: row.title
                liked: row.liked
                enabled: App.auth.authed
                focusPolicy: row.ListView.isCurrentItem ? Qt.TabFocus : Qt.NoFocus
            }
            RepostButton {
                trackId: row.trackId
                trackTitle: row.title
                reposted: row.reposted
                enabled: App.auth.authed
                focusPolicy: row.ListView.isCurrentItem ? Qt.TabFocus : Qt.NoFocus
            }
            Label {
                text: row.fullDurationHuman
                font.pointSize: Theme.captionSize
                color: Theme.secondary
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: Theme.timeWidth
            }
        }
    }
}
