import QtQuick
import QtQuick.Controls
import Tolvena

// A scrolling list of track rows with their context menu. Rows are reused as
// they scroll out, and only rows on screen load artwork. A list that grows
// loads its next page through its model as the view makes its last row (Qt's
// fetchMore), and a row at the bottom shows the page loading or why it
// failed, with "Try again". Return plays the keyboard's row, Ctrl+Return puts
// it next, Shift+Return adds it to the queue, and the Menu key or Shift+F10
// opens its menu. In the person's own playlist, Delete removes the row and
// Alt+Up or Alt+Down moves it, the keyboard going along; a row dragged
// within the list moves there. A row dragged onto one of the person's
// playlists in the sidebar is added to it. No `pragma ComponentBehavior:
// Bound` here: Qt 6.4 makes no footer or section delegate of a bound list.
ListView {
    id: list

    // The model's next page; null for a list that never grows.
    readonly property PagingBridge paging: model && model.more ? model.more : null

    // A row was chosen: its track, and in the queue its entry.
    signal activated(double trackId, double entryKey)
    // The queue's rows have their own menu and keys.
    property bool isQueue: false
    // The playlist shown (its bridge), when it is one.
    property var playlist: null
    readonly property bool editable: !!playlist && playlist.editable
    readonly property var currentRow: currentIndex >= 0 && model ? model.get(currentIndex) : null

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    // No rows made ahead off screen: each one costs every scrolled frame
    // (the software renderer walks and moves all of its nodes), while rows
    // coming into view are taken from the pool at little cost.
    cacheBuffer: 0
    activeFocusOnTab: true
    keyNavigationEnabled: true

    Accessible.role: Accessible.List

    function activateCurrent(modifiers) {
        const row = list.currentRow
        if (!row || row.trackId === undefined) return
        if (modifiers & Qt.ControlModifier)
            App.playback.playNext(list.model, row.trackId)
        else if (modifiers & Qt.ShiftModifier)
            App.playback.addToQueue(list.model, row.trackId)
        else
            list.activated(row.trackId, row.entryKey)
    }
    function openMenu(index) {
        const row = list.model.get(index)
        if (list.isQueue) queueMenu.show(row, list.model)
        else menu.show(row, list.model, index)
    }
    Keys.onReturnPressed: (event) => activateCurrent(event.modifiers)
    Keys.onEnterPressed: (event) => activateCurrent(event.modifiers)
    Keys.onMenuPressed: if (currentIndex >= 0) openMenu(currentIndex)
    Keys.onDeletePressed: {
        if (!currentRow) return
        if (isQueue) App.playback.removeEntry(currentRow.entryKey)
        else if (editable) playlist.removeRow(currentIndex, currentRow.trackId)
    }
    Keys.onPressed: (event) => {
        const alt = (event.modifiers & Qt.AltModifier) && (event.key === Qt.Key_Up
                                                           || event.key === Qt.Key_Down)
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) && currentIndex >= 0) {
            openMenu(currentIndex)
            event.accepted = true
        } else if (alt && isQueue && currentRow) {
            App.playback.moveEntryBy(currentRow.entryKey, event.key === Qt.Key_Up ? -1 : 1)
            event.accepted = true
        } else if (alt && editable && currentRow) {
            // The row moves in the model a moment later, and the current
            // index with it.
            playlist.moveBy(currentIndex, currentRow.trackId, event.key === Qt.Key_Up ? -1 : 1)
            event.accepted = true
        }
    }

    ScrollBar.vertical: ScrollBar {}

    delegate: TrackRow {
        id: row
        draggable: list.isQueue || list.editable
        carriable: App.auth.authed
        onActivated: list.activated(row.trackId, row.entryKey)
        onContextMenuRequested: list.openMenu(row.index)
        onDropped: (sceneY) => list.dropAt(row.entryKey, row.index, row.trackId, sceneY)
        onCarryStarted: list.startCarry(row.trackId, row.title)
        onCarryMoved: (sceneX, sceneY) => list.carryTo(sceneX, sceneY)
        onCarryEnded: row.carryTaken = list.endCarry(true)
        onCarryCanceled: list.endCarry(false)
    }

    // Where a dragged row was let go: before the row under the pointer, or
    // at an end.
    function dropAt(entryKey, from, trackId, sceneY) {
        const y = list.contentItem.mapFromItem(null, 0, sceneY).y
        let to = list.indexAt(10, y)
        if (to < 0) to = y < 0 ? 0 : list.count - 1
        if (to === from) return
        if (list.isQueue) App.playback.moveEntry(entryKey, to)
        else if (list.editable) list.playlist.moveRow(from, trackId, to)
    }

    // A row carried out of the list: a label follows the pointer, and the
    // sidebar's playlists that take tracks light up beneath it.
    function startCarry(trackId, title) {
        carried.trackId = trackId
        carried.title = title
    }
    function carryTo(sceneX, sceneY) {
        const at = carried.parent.mapFromItem(null, sceneX, sceneY)
        carried.x = at.x + 12
        carried.y = at.y + 8
        // A row moved within its own list shows itself moving instead.
        const inside = list.mapFromItem(null, sceneX, sceneY)
        carried.visible = !(list.isQueue || list.editable)
                          || inside.x < 0 || inside.x > list.width
        carried.Drag.active = true
    }
    // True when a playlist took the track; nothing is dropped unless `drop`.
    function endCarry(drop) {
        const taken = drop && carried.Drag.active && carried.Drag.target !== null
                      && carried.Drag.drop() !== Qt.IgnoreAction
        carried.Drag.active = false
        carried.visible = false
        return taken
    }

    footer: PagingFooter {
        width: list.width
        paging: list.paging
        rows: list.count
    }

    TrackContextMenu {
        id: menu
        objectName: "trackMenu"
        playlist: list.playlist
    }
    Rectangle {
        id: carried
        objectName: "carriedTrack"
        property double trackId: 0
        property string title
        readonly property var sourceList: list.model
        // Above everything in the window, the sidebar too.
        parent: list.Window.window ? list.Window.window.contentItem : list
        z: 1000
        visible: false
        width: Math.min(carriedLabel.implicitWidth + 20, 280)
        height: carriedLabel.implicitHeight + 10
        radius: 6
        color: Theme.accent
        Drag.keys: ["tolvena/track"]
        Drag.source: carried
        // The pointer's spot, above and left of the label.
        Drag.hotSpot.x: -12
        Drag.hotSpot.y: -8
        Label {
            id: carriedLabel
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 260)
            text: carried.title
            elide: Text.ElideRight
            color: Theme.palette.highlightedText
        }
    }
    QueueContextMenu {
        id: queueMenu
        objectName: "queueMenu"
    }
}
