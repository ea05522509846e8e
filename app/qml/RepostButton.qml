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
    // With accessibility on, the button writes its own state (never checked)
    // over this binding once it is complete: a row made for a track already
    // reposted would read as not reposted until the value changed.
    Accessible.onCheckedChanged: if (Accessible.checked !== reposted) Accessible.checked = Qt.binding(() => reposted)
    onClicked: App.toggleRepost(trackId, !reposted)
}
