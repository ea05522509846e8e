import QtQuick
import QtQuick.Controls
import Tolvena

// The in-window menu bar: the application menu (account, Quit) and the
// Window menu. The shortcuts themselves live on the window.
MenuBar {
    Menu {
        title: "&Tolvena"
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
            onTriggered: {
                App.playback.setAutoplay(checked)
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
        title: "&Window"
        MenuAction {
            objectName: "showWindowMenuItem"
            text: "tolvena"
            shortcutText: "Ctrl+0"
            onTriggered: Shell.showMainWindow()
        }
    }
}
