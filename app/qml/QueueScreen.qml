import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The play queue. A click jumps within it; the queue itself stays.
ColumnLayout {
    id: screen

    readonly property bool empty: App.queue.tracks.count === 0

    spacing: 0

    ScreenHeader {
        title: App.sectionTitle
        IconButton {
            objectName: "clearQueueButton"
            tip: "Clear queue"
            iconName: "edit-delete"
            tint: Theme.errorRed
            enabled: !screen.empty
            onClicked: App.queue.clear()
        }
    }
    Divider {}
    TrackList {
        objectName: "queueList"
        visible: !screen.empty
        model: App.queue.tracks
        Accessible.name: "Queue"
        Layout.fillWidth: true
        Layout.fillHeight: true
        onActivated: (i) => App.playQueueIndex(i)
    }
    Item {
        visible: screen.empty
        Layout.fillWidth: true
        Layout.fillHeight: true
        Label {
            objectName: "queueEmptyText"
            anchors.centerIn: parent
            text: "Queue is empty.\nPick a track to start playback."
            horizontalAlignment: Text.AlignHCenter
            color: Theme.secondary
        }
    }
}
