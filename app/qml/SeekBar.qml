import QtQuick
import QtQuick.Controls
import Tolvena

// Where the track is, and the way to move in it: the track's waveform with
// the listeners' comments along its lower edge when the track has one, else
// the plain slider. A screen reader hears either as the slider "Position",
// with the time as its description ("00:01:02 of 00:03:45").
Item {
    id: seek

    readonly property bool hasCurrent: App.playback.hasCurrent
    readonly property bool wave: App.playback.moments.hasWaveform
    readonly property bool commentsShown: wave && App.playback.showComments
    readonly property string timeText: Format.timeLabel(App.playback.posMs) + " of "
                                       + Format.timeLabel(App.playback.durMs)
    readonly property int markerSize: 14
    readonly property int waveHeight: 26

    implicitHeight: wave ? waveHeight + markerSize : slider.implicitHeight
    implicitWidth: 200

    // The keyboard stays with the position when one shows in the other's place.
    onWaveChanged: {
        if (wave && slider.activeFocus)
            bar.forceActiveFocus()
        else if (!wave && (bar.activeFocus || markerStrip.activeFocus))
            slider.forceActiveFocus()
    }

    Slider {
        id: slider
        objectName: "positionSlider"
        visible: !seek.wave
        enabled: seek.hasCurrent
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        from: 0
        to: Format.sliderTo(App.playback.durMs)
        value: Format.sliderValue(App.playback.posMs, App.playback.durMs)
        // Arrow keys move five seconds.
        stepSize: 5000
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Position"
        Accessible.description: seek.timeText
        Accessible.onIncreaseAction: { increase(); moved() }
        Accessible.onDecreaseAction: { decrease(); moved() }
        onPressedChanged: pressed ? App.playback.scrubStarted() : App.playback.scrubEnded()
        // A release where the drag paused is no new position.
        onMoved: if (Math.round(value) !== App.playback.posMs) App.playback.seek(Math.round(value))
        // A value set from outside (a screen reader) is a seek too;
        // the player's own positions arrive through the binding.
        onValueChanged: {
            if (!pressed && enabled
                    && Math.abs(value - Format.sliderValue(App.playback.posMs, App.playback.durMs)) >= 1)
                App.playback.seek(Math.round(value))
        }
    }

    WaveformBar {
        id: bar
        objectName: "waveformBar"
        visible: seek.wave
        enabled: seek.hasCurrent
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: seek.waveHeight
        moments: App.playback.moments
        duration: App.playback.durMs
        position: Format.sliderValue(App.playback.posMs, App.playback.durMs)
        playedColor: Theme.accent
        // The text colour toned down further than secondary text: the bars
        // ahead are background to the played ones.
        restColor: Qt.rgba(Theme.palette.windowText.r, Theme.palette.windowText.g,
                           Theme.palette.windowText.b, Theme.dark ? 0.34 : 0.28)
        Accessible.role: Accessible.Slider
        Accessible.name: "Position"
        Accessible.description: seek.timeText
        Accessible.focusable: true
        onSeekRequested: ms => App.playback.seek(ms)
        onScrubStarted: App.playback.scrubStarted()
        onScrubEnded: App.playback.scrubEnded()

        // The focus ring.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 3
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
            visible: bar.activeFocus
        }
        ToolTip {
            objectName: "hoverTime"
            visible: bar.hovered && bar.duration > 0
            x: Math.round(bar.hoverX - width / 2)
            y: -height - 6
            text: Format.timeLabel(bar.hoverMs)
        }
    }

    // The comments' avatars, along the waveform's lower edge.
    FocusScope {
        id: markerStrip
        objectName: "commentMarkers"
        visible: seek.commentsShown
        x: bar.x
        y: seek.waveHeight
        width: bar.width
        height: seek.markerSize
        // The marker Tab stops at; the arrows move it.
        property int current: 0

        function focusAt(i) {
            if (i < 0 || i >= repeater.count)
                return
            markerStrip.current = i
            repeater.itemAt(i).forceActiveFocus(Qt.TabFocusReason)
        }

        CommentMarkers {
            id: markers
            moments: App.playback.moments
            barWidth: markerStrip.width
            duration: App.playback.durMs
            // Room between neighbours for a group's count.
            markerSize: seek.markerSize + 6
            position: App.playback.posMs
            playing: App.playback.playing
            onCountChanged: markerStrip.current = 0
        }
        Repeater {
            id: repeater
            model: markers
            CommentMarker {
                width: seek.markerSize
                height: seek.markerSize
                tabStop: index === markerStrip.current
                onActivated: ms => App.playback.seek(ms)
                onStepped: by => markerStrip.focusAt(index + by)
                onActiveFocusChanged: if (activeFocus) markerStrip.current = index
            }
        }

        // The comment the playhead just passed, for a few seconds.
        ToolTip {
            objectName: "liveComment"
            readonly property var comment: markers.live
            visible: seek.commentsShown && comment.username !== undefined
            // What a screen reader reads of it; the content shows the same.
            text: visible ? comment.username + ": " + comment.body : ""
            x: Math.round(Math.max(0, Math.min(markerStrip.width - width,
                                               (comment.x || 0) - width / 2)))
            y: -seek.waveHeight - height - 6
            background: Rectangle {
                color: Theme.chromeBackground
                border.color: Theme.divider
                radius: 4
            }
            contentItem: Row {
                spacing: 6
                Artwork {
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    url: markers.live.avatarUrl || ""
                    radius: 10
                    placeholderIcon: "avatar-default"
                    backdrop: Theme.chromeBackground
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: (markers.live.username || "") + ": " + (markers.live.body || "")
                    textFormat: Text.PlainText
                    font.pointSize: Theme.captionSize
                    width: Math.min(implicitWidth, 360)
                    elide: Text.ElideRight
                }
            }
        }
    }
}
