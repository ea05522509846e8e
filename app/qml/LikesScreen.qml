import QtQuick
import Tolvena

// The tracks the user liked.
TrackListScreen {
    tracks: App.likes.tracks
    loading: App.likes.loading
    error: App.likes.error
    onRefresh: App.likes.refresh()
    onPlay: (trackId) => App.playback.playFrom(App.likes.tracks, trackId)
    Component.onCompleted: Loads.likesShown()
}
