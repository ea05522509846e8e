import QtQuick
import QtQuick.Controls
import Tolvena

// Queue, open and copy actions for one playlist of the sidebar, and
// deleting one of the person's own.
Menu {
    id: menu

    property string keyId
    property string webUrl
    property bool own: false
    property string playlistTitle

    function show(key, url, isOwn, name) {
        keyId = key
        webUrl = url
        own = !!isOwn
        playlistTitle = name || ""
        popup()
    }

    MenuAction {
        objectName: "playPlaylistNext"
        text: "Play next"
        onTriggered: App.playNextPlaylist(menu.keyId)
    }
    MenuAction {
        objectName: "addPlaylistToQueue"
        text: "Add to queue"
        onTriggered: App.addPlaylistToQueue(menu.keyId)
    }
    MenuSeparator {}

    MenuAction {
        objectName: "openPlaylistPage"
        text: "Open playlist page"
        visible: menu.webUrl !== ""
        onTriggered: Desktop.openUrl(menu.webUrl)
    }
    MenuAction {
        objectName: "copyLink"
        text: "Copy link"
        visible: menu.webUrl !== ""
        onTriggered: App.copyToClipboard(menu.webUrl)
    }
    MenuAction {
        objectName: "copyTolvenaLink"
        text: "Copy tolvena:// link"
        onTriggered: App.copyToClipboard(App.playlistLink(menu.keyId))
    }
    MenuSeparator {
        visible: menu.own
        height: visible ? implicitHeight : 0
    }
    MenuAction {
        objectName: "deletePlaylistMenuItem"
        text: "Delete Playlist…"
        visible: menu.own
        onTriggered: PlaylistDialogs.deleteRequested(menu.keyId, menu.playlistTitle)
    }
}
