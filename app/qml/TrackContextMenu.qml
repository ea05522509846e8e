import QtQuick
import QtQuick.Controls
import Tolvena

// Queue, playlist, open and copy actions for one track (a row's roles by
// name, its row and the list it is in). "Go to artist" opens the artist's
// page in the window. In the person's own playlist, the row can be removed.
Menu {
    id: menu

    property var track: ({})
    property var list: null
    property int row: -1
    // The playlist the list shows (its bridge), when it is one.
    property var playlist: null
    readonly property string permalink: (track && track.permalinkUrl) || ""
    readonly property double artistId: (track && track.artistId) || 0
    readonly property bool hasTrack: !!track && track.trackId !== undefined
    readonly property bool editable: !!playlist && playlist.editable && row >= 0
    // Signed in: the person has playlists of their own to add to.
    property bool canAddToPlaylist: App.auth.authed

    // The item that opens "Add to Playlist" is one of ours: it answers a
    // screen reader's Press by opening the submenu.
    delegate: MenuAction {}
    Component.onCompleted: addTo.offerIn(menu)

    function show(t, model, at) {
        track = t
        list = model || null
        row = at === undefined ? -1 : at
        popup()
    }

    MenuAction {
        objectName: "playNext"
        text: "Play next"
        shortcutText: "Ctrl+Return"
        visible: menu.hasTrack
        onTriggered: App.playback.playNext(menu.list, menu.track.trackId)
    }
    MenuAction {
        objectName: "addToQueue"
        text: "Add to queue"
        shortcutText: "Shift+Return"
        visible: menu.hasTrack
        onTriggered: App.playback.addToQueue(menu.list, menu.track.trackId)
    }
    AddToPlaylistMenu {
        id: addTo
        objectName: "addToPlaylistMenu"
        track: menu.track
        list: menu.list
        offered: menu.hasTrack && menu.canAddToPlaylist
    }
    MenuAction {
        objectName: "removeFromPlaylist"
        text: "Remove from Playlist"
        shortcutText: "Delete"
        visible: menu.hasTrack && menu.editable
        onTriggered: menu.playlist.removeRow(menu.row, menu.track.trackId)
    }
    MenuSeparator {}

    MenuAction {
        objectName: "openTrackPage"
        text: "Open track page"
        visible: menu.permalink !== ""
        onTriggered: Desktop.openUrl(menu.permalink)
    }
    MenuAction {
        objectName: "goToArtist"
        text: "Go to artist"
        visible: menu.artistId > 0
        onTriggered: App.openPerson(menu.artistId)
    }
    MenuAction {
        objectName: "copyLink"
        text: "Copy link"
        visible: menu.permalink !== ""
        onTriggered: App.copyToClipboard(menu.permalink)
    }
    MenuAction {
        objectName: "copyTolvenaLink"
        text: "Copy tolvena:// link"
        visible: menu.hasTrack
        onTriggered: App.copyToClipboard(App.trackLink(menu.track.trackId))
    }
}
