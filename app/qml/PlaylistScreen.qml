import QtQuick
import QtQuick.Controls
import Tolvena

// One playlist, through its cached bridge: the first visit loads it, later
// visits show what it last had. The person's own playlist shows its edit
// buttons; anyone else's has none.
Item {
    id: screen

    property string keyId: App.playlistKeyId
    readonly property var bridge: App.playlistBridge(keyId)
    readonly property bool described: !!screen.bridge && screen.bridge.hasContent

    BusyIndicator {
        anchors.centerIn: parent
        visible: !screen.bridge
        running: visible
    }
    TrackListScreen {
        anchors.fill: parent
        visible: !!screen.bridge
        title: screen.described && screen.bridge.title !== "" ? screen.bridge.title : App.sectionTitle
        subtitle: screen.described
                  ? (screen.bridge.isPublic ? "Public" : "Private") + " · "
                    + (screen.bridge.trackCount === 1 ? "1 track"
                                                      : screen.bridge.trackCount + " tracks")
                  : ""
        tracks: screen.bridge ? screen.bridge.tracks : null
        loading: screen.bridge ? screen.bridge.loading : false
        error: screen.bridge ? screen.bridge.error : ""
        playlist: screen.bridge
        onRefresh: screen.bridge.refresh()
        onPlay: (trackId) => App.playback.playFrom(screen.bridge.tracks, trackId)

        PlaylistTools {
            playlist: screen.bridge
            keyId: screen.keyId
        }
    }
}
