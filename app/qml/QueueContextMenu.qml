import QtQuick
import QtQuick.Controls
import Tolvena

// What can be done with one row of the queue: play it, move it, take it
// out, add its track to a playlist.
Menu {
    id: menu

    property var entry: ({})
    property var list: null
    readonly property bool isCurrent: !!entry && entry.section === "Now playing"

    function show(e, model) { entry = e; list = model || null; popup() }

    MenuAction {
        objectName: "playEntry"
        text: "Play"
        onTriggered: App.playback.playEntry(menu.entry.entryKey)
    }
    MenuAction {
        objectName: "moveEntryUp"
        text: "Move up"
        shortcutText: "Alt+Up"
        onTriggered: App.playback.moveEntryBy(menu.entry.entryKey, -1)
    }
    MenuAction {
        objectName: "moveEntryDown"
        text: "Move down"
        shortcutText: "Alt+Down"
        onTriggered: App.playback.moveEntryBy(menu.entry.entryKey, 1)
    }
    MenuAction {
        objectName: "removeEntry"
        text: "Remove from queue"
        shortcutText: "Delete"
        visible: !menu.isCurrent
        onTriggered: App.playback.removeEntry(menu.entry.entryKey)
    }
    AddToPlaylistMenu {
        id: addTo
        objectName: "addToPlaylistMenu"
        track: menu.entry
        list: menu.list
        offered: App.auth.authed
    }

    // The item that opens "Add to Playlist" is one of ours: it answers a
    // screen reader's Press by opening the submenu.
    delegate: MenuAction {}
    Component.onCompleted: addTo.offerIn(menu)
}
