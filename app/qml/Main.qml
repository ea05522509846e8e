import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The main window: the update banner, the sidebar beside the selected
// screen, and the player bar. A link dropped anywhere on it opens; Alt+Left
// and Alt+Right (and the mouse's back and forward buttons) go back and
// forward through the screens.
ApplicationWindow {
    id: window

    title: "tolvena"
    width: 1100
    height: 720
    minimumWidth: 720
    minimumHeight: 480
    visible: true
    color: Theme.chromeBackground

    // Qt Quick Controls give the menu bar and menus palettes of their own
    // that ignore the application palette; naming the colours here carries
    // the desktop's light or dark look to every control and popup.
    palette.window: Theme.palette.window
    palette.windowText: Theme.palette.windowText
    palette.base: Theme.palette.base
    palette.alternateBase: Theme.palette.alternateBase
    palette.text: Theme.palette.text
    palette.button: Theme.palette.button
    palette.buttonText: Theme.palette.buttonText
    palette.highlight: Theme.palette.highlight
    palette.highlightedText: Theme.palette.highlightedText
    palette.light: Theme.palette.light
    palette.midlight: Theme.palette.midlight
    palette.mid: Theme.palette.mid
    palette.dark: Theme.palette.dark
    palette.shadow: Theme.palette.shadow
    palette.placeholderText: Theme.palette.placeholderText
    palette.disabled.windowText: Theme.disabledPalette.windowText
    palette.disabled.text: Theme.disabledPalette.text
    palette.disabled.buttonText: Theme.disabledPalette.buttonText

    menuBar: AppMenuBar {
        onOpenLinkRequested: openLink.show()
    }

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Shell.quit()
    }
    Shortcut {
        sequence: "Ctrl+0"
        context: Qt.ApplicationShortcut
        onActivated: Shell.showMainWindow()
    }
    Shortcut {
        objectName: "openLinkShortcut"
        sequence: "Ctrl+L"
        enabled: !App.showLogin
        onActivated: openLink.show()
    }
    Shortcut {
        // Only one way of writing it: the same keys twice would be ambiguous,
        // and Qt then activates neither.
        sequence: "Alt+Left"
        enabled: !App.showLogin
        onActivated: App.goBack()
    }
    Shortcut {
        sequence: "Alt+Right"
        enabled: !App.showLogin
        onActivated: App.goForward()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        UpdateBanner {
            Layout.fillWidth: true
        }
        // A link on its way to what it names.
        Rectangle {
            objectName: "linkBusy"
            visible: App.link.loading
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
            implicitHeight: busyRow.implicitHeight + 8
            Layout.fillWidth: true
            Accessible.role: Accessible.StatusBar
            Accessible.name: "Opening link…"
            Row {
                id: busyRow
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    running: parent.visible
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: "Opening link…"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        SplitView {
            objectName: "splitView"
            orientation: Qt.Horizontal
            Layout.fillWidth: true
            Layout.fillHeight: true

            Sidebar {
                objectName: "sidebar"
                SplitView.minimumWidth: 200
                SplitView.preferredWidth: 240
                SplitView.maximumWidth: 320
            }
            DetailView {
                objectName: "detail"
                SplitView.fillWidth: true
                SplitView.minimumWidth: 300
            }
        }
        Divider {}
        PlayerBar {
            Layout.fillWidth: true
        }
    }

    // The mouse's back and forward buttons, wherever the pointer is; every
    // other button and the wheel pass through to what lies beneath.
    MouseArea {
        anchors.fill: parent
        z: 100
        acceptedButtons: Qt.BackButton | Qt.ForwardButton
        onPressed: (event) => event.button === Qt.BackButton ? App.goBack() : App.goForward()
    }
    DropArea {
        objectName: "linkDrop"
        anchors.fill: parent
        keys: ["text/uri-list", "text/plain"]
        onDropped: (drop) => {
            const text = drop.hasUrls ? String(drop.urls[0]) : drop.text
            if (text === "") return
            drop.accept(Qt.CopyAction)
            App.openLink(text)
        }
    }

    OpenLinkDialog {
        id: openLink
    }

    // The playlist dialogs any screen asks for.
    Connections {
        target: PlaylistDialogs
        function onNewPlaylistRequested(list, trackId) {
            newPlaylist.list = list
            newPlaylist.trackId = trackId
            newPlaylist.show("", true)
        }
        function onRenameRequested(playlist) {
            renamePlaylist.playlist = playlist
            renamePlaylist.show(playlist.title, playlist.isPublic)
        }
        function onDeleteRequested(keyId, title) {
            deletePlaylist.keyId = keyId
            deletePlaylist.heading = "Delete “" + title + "”?"
            deletePlaylist.show()
        }
    }
    Connections {
        target: App
        function onDuplicateQuestion(playlist, message) {
            duplicate.playlist = playlist
            duplicate.heading = message
            duplicate.show()
        }
    }
    PlaylistTitleDialog {
        id: newPlaylist
        objectName: "newPlaylistDialog"
        // With a list, the new playlist holds that row's track.
        property var list: null
        property double trackId: 0
        heading: "New Playlist"
        confirmText: "Create"
        onConfirmed: (title, isPublic) => newPlaylist.list
            ? App.createPlaylistWith(title, isPublic, newPlaylist.list, newPlaylist.trackId)
            : App.createPlaylist(title, isPublic)
    }
    PlaylistTitleDialog {
        id: renamePlaylist
        objectName: "renamePlaylistDialog"
        property var playlist: null
        heading: "Rename Playlist"
        confirmText: "Rename"
        showSharing: false
        onConfirmed: (title) => renamePlaylist.playlist.rename(title)
    }
    ConfirmDialog {
        id: deletePlaylist
        objectName: "deletePlaylistDialog"
        property string keyId
        message: "This can't be undone."
        confirmText: "Delete"
        destructive: true
        onConfirmed: App.deletePlaylist(deletePlaylist.keyId)
    }
    ConfirmDialog {
        id: duplicate
        objectName: "duplicateDialog"
        property var playlist: null
        confirmText: "Add Anyway"
        cancelText: "Don't Add"
        onConfirmed: duplicate.playlist.answerQuestion(true)
        onDeclined: duplicate.playlist.answerQuestion(false)
    }

    SignInSheet {
        // Qt WebEngine comes with this page: it loads when the sheet first opens.
        contentSource: Qt.resolvedUrl("SignInContent.qml")
    }
}
