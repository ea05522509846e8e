import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The edit buttons of the person's own playlist, for its screen's header:
// Rename…, Make Private or Make Public, Delete Playlist…, and "Saving…"
// while a change is on its way. Nothing for anyone else's playlist.
RowLayout {
    id: tools

    property var playlist: null
    property string keyId

    visible: !!playlist && playlist.editable
    spacing: 4

    Label {
        objectName: "savingHint"
        visible: !!tools.playlist && tools.playlist.saving
        text: "Saving…"
        font.pointSize: Theme.captionSize
        color: Theme.secondary
        Layout.rightMargin: 6
        Accessible.role: Accessible.StatusBar
        Accessible.name: text
    }
    ToolButton {
        objectName: "renamePlaylist"
        text: "Rename…"
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        onClicked: PlaylistDialogs.renameRequested(tools.playlist)
    }
    ToolButton {
        objectName: "playlistSharing"
        text: !!tools.playlist && tools.playlist.isPublic ? "Make Private" : "Make Public"
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        onClicked: tools.playlist.setPublic(!tools.playlist.isPublic)
    }
    ToolButton {
        objectName: "deletePlaylist"
        text: "Delete Playlist…"
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        onClicked: PlaylistDialogs.deleteRequested(tools.keyId, tools.playlist.title)
    }
}
