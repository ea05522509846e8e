import QtQuick
import Tolvena

// The screen of the selected section. Every change of section, or of
// playlist, makes a new screen: the search starts with an empty field and a
// playlist's list starts at its top.
Item {
    id: detail

    readonly property var screens: ({
        [AppModel.Stream]: streamScreen,
        [AppModel.Search]: searchScreen,
        [AppModel.Likes]: likesScreen,
        [AppModel.Queue]: queueScreen,
        [AppModel.Playlist]: playlistScreen
    })

    Rectangle {
        anchors.fill: parent
        color: Theme.contentBackground
    }
    Repeater {
        model: [{ section: App.section, keyId: App.playlistKeyId }]
        delegate: Loader {
            required property var modelData
            width: detail.width
            height: detail.height
            sourceComponent: detail.screens[modelData.section]
        }
    }

    Component { id: streamScreen; StreamScreen {} }
    Component { id: searchScreen; SearchScreen {} }
    Component { id: likesScreen; LikesScreen {} }
    Component { id: queueScreen; QueueScreen {} }
    Component { id: playlistScreen; PlaylistScreen {} }
}
