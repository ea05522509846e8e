import QtQuick
import Tolvena

// Reposts or un-reposts one track.
IconButton {
    property double trackId
    property bool reposted

    tip: "Repost"
    iconName: "media-playlist-repeat"
    tint: reposted ? Theme.repostGreen : Theme.secondary
    iconSize: 15
    padding: 2
    implicitWidth: 22
    Accessible.checkable: true
    Accessible.checked: reposted
    onClicked: App.toggleRepost(trackId, !reposted)
}
