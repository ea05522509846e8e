import QtQuick
import QtQuick.Controls
import Tolvena

// The in-window menu bar: the application menu (Open Link…, New Playlist…,
// account, Quit),
// the View menu (whether the seek bar shows comments) and the Window menu.
// The shortcuts themselves live on the window.
MenuBar {
    id: bar

    signal openLinkRequested()

    Menu {
        title: "&Tolvena"
        MenuAction {
            objectName: "openLinkMenuItem"
            text: "Open Link…"
            shortcutText: "Ctrl+L"
            onTriggered: bar.openLinkRequested()
        }
        MenuAction {
            objectName: "newPlaylistMenuItem"
            text: "New Playlist…"
            enabled: App.auth.authed
            onTriggered: PlaylistDialogs.newPlaylist()
        }
        MenuSeparator {}
        MenuAction {
            objectName: "signInMenuItem"
            text: "Sign In to SoundCloud…"
            visible: !App.auth.authed
            onTriggered: App.showLogin = true
        }
        MenuAction {
            objectName: "signOutMenuItem"
            text: "Sign Out"
            visible: App.auth.authed
            onTriggered: App.signOut()
        }
        MenuSeparator {}
        MenuAction {
            objectName: "autoplayMenuItem"
            text: "Autoplay Related Tracks"
            checkable: true
            checked: App.playback.autoplay
            Accessible.checkable: true
            Accessible.checked: App.playback.autoplay
            // From the model, not `checked`: a screen reader's Press triggers
            // the item without toggling it first.
            onTriggered: {
                App.playback.setAutoplay(!App.playback.autoplay)
                checked = Qt.binding(() => App.playback.autoplay)
            }
        }
        MenuSeparator {}
        MenuAction {
            objectName: "quitMenuItem"
            text: "Quit"
            shortcutText: "Ctrl+Q"
            onTriggered: Shell.quit()
        }
    }
    Menu {
        title: "&View"
        MenuAction {
            objectName: "showCommentsMenuItem"
            text: "Show comments"
            checkable: true
            checked: App.playback.showComments
            Accessible.checkable: true
            Accessible.checked: App.playback.showComments
            onTriggered: {
                App.playback.setShowComments(!App.playback.showComments)
                checked = Qt.binding(() => App.playback.showComments)
            }
        }
    }
    Menu {
        title: "&Window"
        MenuAction {
            objectName: "showWindowMenuItem"
            text: "tolvena"
            shortcutText: "Ctrl+0"
            onTriggered: Shell.showMainWindow()
        }
    }
}
