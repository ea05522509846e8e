import QtQuick
import QtQuick.Controls
import Tolvena

// "Add to Playlist": the person's own playlists, then "New Playlist…",
// which makes one holding the track. A submenu of a row's menu, whose item
// shows while `offered` (`offerIn` ties the two).
Menu {
    id: menu

    property bool offered: true
    // Qt makes the item that opens a submenu: found in the parent menu, it
    // takes no room while the submenu is not offered.
    function offerIn(parentMenu) {
        for (let i = 0; i < parentMenu.count; ++i) {
            const item = parentMenu.itemAt(i)
            if (item && item.subMenu === menu) {
                item.objectName = "addToPlaylist"
                item.visible = Qt.binding(() => menu.offered)
                item.height = Qt.binding(() => item.visible ? item.implicitHeight : 0)
            }
        }
    }

    property var track: ({})
    property var list: null
    // {keyId, title} of each playlist offered.
    property var playlists: App.library.ownPlaylists

    title: "Add to Playlist"

    Instantiator {
        model: menu.playlists
        delegate: MenuAction {
            required property var modelData
            objectName: "addTo:" + modelData.keyId
            text: modelData.title
            onTriggered: App.addToPlaylist(modelData.keyId, menu.list, menu.track.trackId)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    MenuSeparator {
        visible: menu.playlists.length > 0
        height: visible ? implicitHeight : 0
    }
    MenuAction {
        objectName: "newPlaylistWithTrack"
        text: "New Playlist…"
        onTriggered: PlaylistDialogs.newPlaylistWith(menu.list, menu.track.trackId)
    }
}
