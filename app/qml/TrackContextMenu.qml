import QtQuick
import QtQuick.Controls
import Tolvena

// Queue, open and copy actions for one track (a row's roles by name, and
// the list it is in). "Go to artist" opens the artist's page in the window.
Menu {
    id: menu

    property var track: ({})
    property var list: null
    readonly property string permalink: (track && track.permalinkUrl) || ""
    readonly property double artistId: (track && track.artistId) || 0
    readonly property bool hasTrack: !!track && track.trackId !== undefined

    function show(t, model) { track = t; list = model || null; popup() }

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
