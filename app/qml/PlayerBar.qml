import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The strip at the bottom: what plays, its like and repost buttons, the
// position, the transport buttons, shuffle and repeat, and the volume.
// Space plays and pauses, Ctrl+S shuffles, Ctrl+Shift+R cycles repeat.
Rectangle {
    id: bar

    readonly property bool hasCurrent: App.playback.hasCurrent
    readonly property var currentTrack: ({
        trackId: App.playback.currentId,
        permalinkUrl: App.playback.permalinkUrl,
        artistId: App.playback.artistId
    })

    implicitHeight: column.implicitHeight
    color: Theme.chromeBackground

    Shortcut {
        objectName: "playPauseShortcut"
        sequence: "Space"
        // The sign-in page takes its own keys.
        enabled: !App.showLogin
        onActivated: App.playback.togglePlay()
    }
    Shortcut {
        objectName: "shuffleShortcut"
        sequence: "Ctrl+S"
        enabled: !App.showLogin
        onActivated: App.playback.setShuffle(!App.playback.shuffle)
    }
    Shortcut {
        objectName: "repeatShortcut"
        sequence: "Ctrl+Shift+R"
        enabled: !App.showLogin
        onActivated: App.playback.cycleRepeat()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        ErrorBanner {
            objectName: "transientError"
            visible: App.transientError !== ""
            message: App.transientError
            failure: App.transientIsError
            horizontalPadding: 12
            verticalPadding: 6
            fillOpacity: 0.9
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8

            // What plays; a right click offers the track's links.
            RowLayout {
                objectName: "nowPlaying"
                spacing: 12
                Layout.preferredWidth: 40 + 12 + 220
                Layout.maximumWidth: 40 + 12 + 220

                Artwork {
                    url: bar.hasCurrent ? App.playback.artworkUrl : ""
                    backdrop: bar.color
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                }
                ColumnLayout {
                    spacing: 2
                    Layout.preferredWidth: 220
                    Layout.maximumWidth: 220
                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Label {
                            objectName: "nowPlayingTitle"
                            text: bar.hasCurrent ? App.playback.title : "Nothing playing"
                            font.pointSize: Theme.calloutSize
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                        PreviewBadge {
                            objectName: "nowPlayingPreview"
                            visible: bar.hasCurrent && App.playback.preview
                        }
                    }
                    ArtistButton {
                        objectName: "nowPlayingArtist"
                        text: bar.hasCurrent ? App.playback.artist : ""
                        enabled: bar.hasCurrent && App.playback.artistId > 0
                        onClicked: App.openPerson(App.playback.artistId)
                        Layout.fillWidth: true
                        Layout.maximumWidth: implicitWidth
                    }
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    enabled: bar.hasCurrent
                    onTapped: menu.show(bar.currentTrack)
                }
                TrackContextMenu {
                    id: menu
                }
            }

            ColumnLayout {
                objectName: "currentActions"
                visible: bar.hasCurrent
                spacing: 0
                LikeButton {
                    trackId: App.playback.currentId
                    trackTitle: App.playback.title
                    liked: App.playback.currentLiked
                    enabled: App.auth.authed
                }
                RepostButton {
                    trackId: App.playback.currentId
                    trackTitle: App.playback.title
                    reposted: App.playback.currentReposted
                    enabled: App.auth.authed
                }
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true

                Label {
                    objectName: "elapsed"
                    text: Format.timeLabel(App.playback.posMs)
                    font.pointSize: Theme.captionSize
                    color: Theme.secondary
                    horizontalAlignment: Text.AlignRight
                    Layout.preferredWidth: Theme.timeWidth
                }
                SeekBar {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 50
                }
                Label {
                    objectName: "total"
                    text: Format.timeLabel(App.playback.durMs)
                    font.pointSize: Theme.captionSize
                    color: Theme.secondary
                    horizontalAlignment: Text.AlignLeft
                    Layout.preferredWidth: Theme.timeWidth
                }
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: false

                ToggleIconButton {
                    objectName: "shuffleButton"
                    tip: "Shuffle"
                    iconName: "media-playlist-shuffle"
                    active: App.playback.shuffle
                    tint: active ? Theme.accent : Theme.secondary
                    Accessible.description: active ? "Shuffle on" : "Shuffle off"
                    onClicked: App.playback.setShuffle(!App.playback.shuffle)
                }
                IconButton {
                    objectName: "previousButton"
                    tip: "Previous"
                    iconName: "media-skip-backward"
                    tint: Theme.palette.windowText
                    enabled: App.playback.hasPrevious
                    onClicked: App.playback.previous()
                }
                IconButton {
                    objectName: "playPauseButton"
                    tip: App.playback.playing ? "Pause" : "Play"
                    iconName: App.playback.playing ? "media-playback-pause" : "media-playback-start"
                    tint: Theme.palette.windowText
                    iconSize: 22
                    onClicked: App.playback.togglePlay()
                }
                IconButton {
                    objectName: "nextButton"
                    tip: "Next"
                    iconName: "media-skip-forward"
                    tint: Theme.palette.windowText
                    enabled: App.playback.hasNext
                    onClicked: App.playback.next()
                }
                ToggleIconButton {
                    objectName: "repeatButton"
                    tip: "Repeat"
                    iconName: App.playback.repeat === "one" ? "media-playlist-repeat-song"
                                                           : "media-playlist-repeat"
                    active: App.playback.repeat !== "off"
                    tint: active ? Theme.accent : Theme.secondary
                    Accessible.description: App.playback.repeat === "one" ? "Repeat one track"
                                          : App.playback.repeat === "all" ? "Repeat the queue"
                                                                           : "Repeat off"
                    onClicked: App.playback.cycleRepeat()
                }
            }

            VolumeButton {}
        }
    }
}
