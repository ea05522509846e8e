import QtQuick
import QtQuick.Controls
import Tolvena

// The main window's part in signing in, as the application's own main window
// does it: a modal sheet over the window while App.showLogin is set, whose
// content is loaded only then, so the browser engine starts when the sheet
// first opens.
ApplicationWindow {
    id: window
    width: 1100
    height: 720
    visible: true
    title: "tolvena"

    property alias signIn: content

    Popup {
        modal: true
        visible: App.showLogin
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        width: Math.min(1000, window.width)
        height: Math.min(720, window.height)
        padding: 0
        contentItem: Loader {
            id: content
            active: App.showLogin
            source: "SignInContent.qml"
        }
    }
}
