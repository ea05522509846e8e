import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// A list of tracks with its loading, empty and error states and a refresh
// button (or none); the screen that makes it decides how to refresh and
// play, and may add toolbar items of its own.
ColumnLayout {
    id: screen

    property string title: App.sectionTitle
    property var tracks
    property bool loading
    property string error
    readonly property bool empty: !tracks || tracks.count === 0
    property bool refreshable: true
    property string emptyText: "Nothing here yet."
    // The playlist shown (its bridge), when it is one: its rows can be
    // edited when it is the person's own.
    property var playlist: null
    // A line under the title (a playlist's sharing and length).
    property string subtitle
    default property alias tools: extraTools.data

    signal refresh()
    signal play(double trackId)

    spacing: 0

    ScreenHeader {
        title: screen.title
        subtitle: screen.subtitle
        RowLayout {
            id: extraTools
            spacing: 4
        }
        RefreshTool {
            visible: screen.refreshable
            loading: screen.loading
            onRefresh: screen.refresh()
        }
    }
    Divider {}
    ErrorBanner {
        objectName: "listError"
        visible: screen.error !== ""
        message: screen.error
    }
    TrackList {
        objectName: "trackList"
        visible: !screen.empty
        model: screen.tracks
        playlist: screen.playlist
        Accessible.name: screen.title
        Layout.fillWidth: true
        Layout.fillHeight: true
        onActivated: (trackId) => screen.play(trackId)
    }
    Item {
        visible: screen.empty
        Layout.fillWidth: true
        Layout.fillHeight: true

        Column {
            anchors.centerIn: parent
            spacing: 8
            visible: screen.loading
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
            }
            Label {
                objectName: "loadingText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Loading…"
            }
        }
        Label {
            objectName: "emptyText"
            anchors.centerIn: parent
            visible: !screen.loading
            text: screen.emptyText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, parent.width - 32)
            color: Theme.secondary
        }
    }
}
