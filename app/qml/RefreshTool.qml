import QtQuick
import QtQuick.Controls
import Tolvena

// The refresh button of a list screen, Ctrl+R, replaced by a small spinner
// while the list loads.
Item {
    id: tool

    property bool loading
    signal refresh()

    implicitWidth: 28
    implicitHeight: 28

    BusyIndicator {
        anchors.centerIn: parent
        width: 20
        height: 20
        running: tool.loading
        visible: tool.loading
        Accessible.name: "Loading"
    }
    IconButton {
        objectName: "refreshButton"
        anchors.centerIn: parent
        visible: !tool.loading
        iconName: "view-refresh"
        tip: "Refresh"
        onClicked: tool.refresh()
    }
    Shortcut {
        sequences: ["Ctrl+R", StandardKey.Refresh]
        enabled: !tool.loading && !App.showLogin
        onActivated: tool.refresh()
    }
}
