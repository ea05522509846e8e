import QtQuick
import QtQuick.Window
import Tolvena

// The main window's part in signing in, as the application's own main window
// does it: the sheet is loaded while App.showLogin is set, and only then, so
// the browser engine starts when the sheet first opens.
Window {
    id: window
    width: 1100
    height: 720
    visible: true
    title: "tolvena"

    property alias signIn: signIn

    Loader {
        id: signIn
        active: App.showLogin
        source: "SignInSheet.qml"
    }
}
