import QtQuick
import Tolvena

// The tracks the user liked.
TrackListScreen {
    tracks: App.likes.tracks
    loading: App.likes.loading
    error: App.likes.error
    onRefresh: App.likes.refresh()
    onPlay: (index) => App.playList(App.likes.tracks, index)
    Component.onCompleted: Loads.likesShown()
}
