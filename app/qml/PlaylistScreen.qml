import QtQuick
import QtQuick.Controls
import Tolvena

// One playlist, through its cached bridge: the first visit loads it, later
// visits show what it last had.
Item {
    id: screen

    property string keyId: App.playlistKeyId
    readonly property var bridge: App.playlistBridge(keyId)

    BusyIndicator {
        anchors.centerIn: parent
        visible: !screen.bridge
        running: visible
    }
    TrackListScreen {
        anchors.fill: parent
        visible: !!screen.bridge
        tracks: screen.bridge ? screen.bridge.tracks : null
        loading: screen.bridge ? screen.bridge.loading : false
        error: screen.bridge ? screen.bridge.error : ""
        onRefresh: screen.bridge.refresh()
        onPlay: (trackId) => App.playback.playFrom(screen.bridge.tracks, trackId)
    }
}
