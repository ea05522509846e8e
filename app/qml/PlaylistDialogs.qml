pragma Singleton
import QtQuick

// Where any screen asks for the window's playlist dialogs (New Playlist…,
// Rename…, the delete confirmation); the main window shows them.
QtObject {
    // A new playlist; with a list and a track, it holds that row's track.
    signal newPlaylistRequested(var list, double trackId)
    // `playlist` is the playlist's bridge.
    signal renameRequested(var playlist)
    signal deleteRequested(string keyId, string title)

    function newPlaylist() { newPlaylistRequested(null, 0) }
    function newPlaylistWith(list, trackId) { newPlaylistRequested(list, trackId) }
}
