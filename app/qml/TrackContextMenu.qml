import QtQuick
import QtQuick.Controls
import Tolvena

// Open and copy actions for one track (a row's roles by name).
Menu {
    id: menu

    property var track: ({})
    readonly property string permalink: (track && track.permalinkUrl) || ""
    readonly property string artistPage: App.artistUrl(permalink)
    readonly property bool hasTrack: !!track && track.trackId !== undefined

    function show(t) { track = t; popup() }

    MenuAction {
        objectName: "openTrackPage"
        text: "Open track page"
        visible: menu.permalink !== ""
        onTriggered: Desktop.openUrl(menu.permalink)
    }
    MenuAction {
        objectName: "openArtistPage"
        text: "Open artist page"
        visible: menu.artistPage !== ""
        onTriggered: Desktop.openUrl(menu.artistPage)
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
