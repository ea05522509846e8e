import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The sign-in sheet over the window while the application asks for it. Its
// web view is loaded only while the sheet is open.
Popup {
    id: sheet

    // The sign-in page's component (the web view, which brings its own title
    // row); while it is absent or failed to load, the sheet shows its own
    // title row and "Close".
    property url contentSource: ""

    objectName: "signInSheet"
    modal: true
    focus: true
    visible: App.showLogin
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(1000, parent ? parent.width : 1000)
    height: Math.min(720, parent ? parent.height : 720)
    padding: 0
    onClosed: App.showLogin = false

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            visible: content.status !== Loader.Ready
            spacing: 8
            Layout.fillWidth: true
            Layout.margins: 10
            Layout.leftMargin: 16

            Label {
                text: "Sign in to SoundCloud"
                font.pointSize: Theme.bodySize
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Button {
                objectName: "closeSignInButton"
                text: "Close"
                onClicked: App.showLogin = false
                Accessible.onPressAction: clicked()
            }
        }
        Divider {
            visible: content.status !== Loader.Ready
        }
        Loader {
            id: content
            objectName: "signInContent"
            active: App.showLogin
            source: sheet.contentSource
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
