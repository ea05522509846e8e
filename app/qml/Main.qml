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

    SignInSheet {}
}
