import QtQuick
import Tolvena

// Likes or unlikes one track.
IconButton {
    property double trackId
    property bool liked

    tip: "Like"
    iconName: liked ? "tolvena-heart-filled" : "tolvena-heart"
    tint: liked ? Theme.nowPlayingOrange : Theme.secondary
    iconSize: 14
    padding: 2
    implicitWidth: 18
    Accessible.checkable: true
    Accessible.checked: liked
    onClicked: App.toggleLike(trackId, !liked)
}
