import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The main window: the update banner, the sidebar beside the selected
// screen, and the player bar.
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

    menuBar: AppMenuBar {}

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

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        UpdateBanner {
            Layout.fillWidth: true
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

    SignInSheet {
        // Qt WebEngine comes with this page: it loads when the sheet first opens.
        contentSource: Qt.resolvedUrl("SignInContent.qml")
    }
}
