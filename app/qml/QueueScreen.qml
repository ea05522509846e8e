import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvena

// The play queue under its headings: what played earlier, what plays now,
// what the person lined up next and what autoplay added. A click plays a
// row; Delete takes it out, Alt+Up and Alt+Down or a drag move it. Clear
// keeps the playing track and offers Undo for ten seconds. No `pragma
// ComponentBehavior: Bound` here: Qt 6.4 makes no section delegate of a
// bound list, and the headings would be missing.
ColumnLayout {
    id: screen

    readonly property bool empty: App.playback.queue.count === 0

    spacing: 0

    ScreenHeader {
        title: App.sectionTitle
        Switch {
            objectName: "autoplaySwitch"
            text: "Autoplay"
            checked: App.playback.autoplay
            onToggled: App.playback.setAutoplay(checked)
            focusPolicy: Qt.TabFocus
            Accessible.name: "Autoplay"
            Accessible.description: "Play related tracks when the queue runs out"
            Accessible.onPressAction: { toggle(); toggled() }
            Accessible.onToggleAction: { toggle(); toggled() }
            ToolTip.text: Accessible.description
            ToolTip.visible: hovered
            ToolTip.delay: 600
        }
        IconButton {
            objectName: "clearQueueButton"
            tip: "Clear queue"
            iconName: "edit-delete"
            tint: Theme.errorRed
            // The playing track stays: a queue of it alone has nothing to clear.
            enabled: App.playback.queue.count > (App.playback.currentIndex >= 0 ? 1 : 0)
            onClicked: {
                App.playback.clearQueue()
                undo.shownAt = Date.now()
            }
        }
    }
    Divider {}
    Rectangle {
        id: undo
        objectName: "undoClearBanner"
        // Ten seconds from the clear, while the queue can still come back.
        property double shownAt: 0
        readonly property bool offered: shownAt > 0 && App.playback.canUndoClear
        visible: offered
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
        implicitHeight: undoRow.implicitHeight + 12
        Layout.fillWidth: true
        Timer {
            running: undo.shownAt > 0
            interval: 10000
            onTriggered: undo.shownAt = 0
        }
        RowLayout {
            id: undoRow
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            Label {
                text: "Queue cleared."
                Layout.fillWidth: true
            }
            Button {
                objectName: "undoClearButton"
                text: "Undo"
                Accessible.name: "Undo"
                Accessible.onPressAction: clicked()
                onClicked: {
                    App.playback.undoClear()
                    undo.shownAt = 0
                }
            }
        }
    }
    TrackList {
        id: queueList
        objectName: "queueList"
        isQueue: true
        visible: !screen.empty
        model: App.playback.queue
        Accessible.name: "Queue"
        Layout.fillWidth: true
        Layout.fillHeight: true
        onActivated: (trackId, entryKey) => App.playback.playEntry(entryKey)
        section.property: "section"
        section.criteria: ViewSection.FullString
        section.delegate: Label {
            id: heading
            required property string section
            width: queueList.width
            text: heading.section
            leftPadding: 12
            topPadding: 10
            bottomPadding: 4
            font.pointSize: Theme.captionSize
            font.bold: true
            color: Theme.secondary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Item {
        visible: screen.empty
        Layout.fillWidth: true
        Layout.fillHeight: true
        Label {
            objectName: "queueEmptyText"
            anchors.centerIn: parent
            text: "Queue is empty.\nPick a track to start playback."
            horizontalAlignment: Text.AlignHCenter
            color: Theme.secondary
        }
    }
}
