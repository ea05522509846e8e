import QtQuick
import Tolvena

// The signed-in user's stream.
TrackListScreen {
    tracks: App.stream.tracks
    loading: App.stream.loading
    error: App.stream.error
    onRefresh: App.stream.refresh()
    onPlay: (trackId) => App.playback.playFrom(App.stream.tracks, trackId)
    Component.onCompleted: Loads.streamShown()
}
