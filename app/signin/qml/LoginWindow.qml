import QtQuick
import QtQuick.Controls

// The sign-in sheet in a window of its own over the main window, which it
// blocks while it is open. Closing the window counts as "Close".
ApplicationWindow {
    id: window

    signal captured(string token, var expires, var cookies)
    signal closeRequested()

    readonly property alias sheet: sheet

    title: "Sign in to SoundCloud"
    width: 1000
    height: 720
    minimumWidth: 1000
    maximumWidth: 1000
    minimumHeight: 720
    maximumHeight: 720
    modality: Qt.WindowModal
    visible: true

    onClosing: close => {
        close.accepted = false
        window.closeRequested()
    }

    LoginSheet {
        id: sheet
        anchors.fill: parent
        onCaptured: (token, expires, cookies) => window.captured(token, expires, cookies)
        onCloseRequested: window.closeRequested()
    }
}
