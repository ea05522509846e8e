import QtQuick
import Tolvena

// Recently played: the tracks heard lately, newest first. A row plays the
// list from there, as every list does; "Clear history" empties it.
TrackListScreen {
    tracks: App.history.tracks
    loading: App.history.loading
    error: ""
    refreshable: false
    emptyText: "Tracks you listen to for 30 seconds or more show here."
    onPlay: (trackId) => App.playback.playFrom(App.history.tracks, trackId)

    IconButton {
        objectName: "clearHistoryButton"
        tip: "Clear history"
        iconName: "edit-delete"
        tint: Theme.errorRed
        enabled: App.history.tracks.count > 0
        onClicked: App.history.clear()
    }
}
