pragma ComponentBehavior: Bound

import QtQuick
import Tolvena

// The screen of the selected section. Every change of section, playlist or
// person makes a new screen: the search starts with an empty field and a
// playlist's list starts at its top.
Item {
    id: detail

    // By file: Qt 6.4's Loader cannot make a component bound to this file.
    readonly property var screens: ({
        [AppModel.Stream]: Qt.resolvedUrl("StreamScreen.qml"),
        [AppModel.Search]: Qt.resolvedUrl("SearchScreen.qml"),
        [AppModel.Likes]: Qt.resolvedUrl("LikesScreen.qml"),
        [AppModel.Queue]: Qt.resolvedUrl("QueueScreen.qml"),
        [AppModel.Playlist]: Qt.resolvedUrl("PlaylistScreen.qml"),
        [AppModel.Person]: Qt.resolvedUrl("PersonScreen.qml"),
        [AppModel.Following]: Qt.resolvedUrl("FollowingScreen.qml"),
        [AppModel.History]: Qt.resolvedUrl("HistoryScreen.qml")
    })

    Rectangle {
        anchors.fill: parent
        color: Theme.contentBackground
    }
    Repeater {
        model: [{ section: App.section, keyId: App.playlistKeyId, personId: App.personId }]
        delegate: Loader {
            id: page
            required property var modelData
            width: detail.width
            height: detail.height
            source: detail.screens[page.modelData.section]
        }
    }
}
