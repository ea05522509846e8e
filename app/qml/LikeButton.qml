import QtQuick
import Tolvena

// Likes or unlikes one track.
ToggleIconButton {
    property double trackId
    // Named in the message if the service refuses the change.
    property string trackTitle
    property bool liked

    active: liked
    tip: "Like"
    iconName: liked ? "tolvena-heart-filled" : "tolvena-heart"
    tint: liked ? Theme.nowPlayingOrange : Theme.secondary
    iconSize: 14
    padding: 2
    implicitWidth: 18
    onClicked: App.toggleLike(trackId, !liked, trackTitle)
}
