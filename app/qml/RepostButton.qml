import QtQuick
import Tolvena

// Reposts or un-reposts one track.
ToggleIconButton {
    property double trackId
    // Named in the message if the service refuses the change.
    property string trackTitle
    property bool reposted

    active: reposted
    tip: "Repost"
    iconName: "media-playlist-repeat"
    tint: reposted ? Theme.repostGreen : Theme.secondary
    iconSize: 15
    padding: 2
    implicitWidth: 22
    onClicked: App.toggleRepost(trackId, !reposted, trackTitle)
}
