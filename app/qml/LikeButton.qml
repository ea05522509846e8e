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
    // With accessibility on, the button writes its own state (never checked)
    // over this binding once it is complete: a row made for a track already
    // liked would read as not liked until the value changed.
    Accessible.onCheckedChanged: if (Accessible.checked !== liked) Accessible.checked = Qt.binding(() => liked)
    onClicked: App.toggleLike(trackId, !liked)
}
