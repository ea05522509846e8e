import QtQuick
import QtQuick.Window
import QtWebEngine

// A window a sign-in page opened, titled "Sign in". The page closing it, or
// the user, ends it.
Window {
    id: popup

    property alias profile: view.profile
    readonly property alias webView: view

    // The window is done with: the page closed it or the user did.
    signal dismissed()

    title: "Sign in"
    width: 600
    height: 700
    visible: false

    // Centred on the screen and brought to the front.
    function present() {
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
        visible = true
        raise()
        requestActivate()
    }

    onClosing: popup.dismissed()

    WebEngineView {
        id: view
        objectName: "signInPopupView"
        anchors.fill: parent
        Accessible.name: "Sign-in window"
        onWindowCloseRequested: popup.dismissed()
    }
}
