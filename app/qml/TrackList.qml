import QtQuick
import QtQuick.Controls
import Tolvena

// A scrolling list of track rows with their context menu. Rows are reused as
// they scroll out, and only rows on screen load artwork. A list that grows
// loads its next page through its model as the view makes its last row (Qt's
// fetchMore), and a row at the bottom shows the page loading or why it
// failed, with "Try again". Return plays the keyboard's row, Ctrl+Return puts
// it next, Shift+Return adds it to the queue, and the Menu key or Shift+F10
// opens its menu. No `pragma ComponentBehavior: Bound` here: Qt 6.4 makes no
// footer or section delegate of a bound list.
ListView {
    id: list

    // The model's next page; null for a list that never grows.
    readonly property PagingBridge paging: model && model.more ? model.more : null

    // A row was chosen: its track, and in the queue its entry.
    signal activated(double trackId, double entryKey)
    // The queue's rows have their own menu and keys.
    property bool isQueue: false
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
        else menu.show(row, list.model)
    }
    Keys.onReturnPressed: (event) => activateCurrent(event.modifiers)
    Keys.onEnterPressed: (event) => activateCurrent(event.modifiers)
    Keys.onMenuPressed: if (currentIndex >= 0) openMenu(currentIndex)
    Keys.onDeletePressed: if (isQueue && currentRow) App.playback.removeEntry(currentRow.entryKey)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) && currentIndex >= 0) {
            openMenu(currentIndex)
            event.accepted = true
        } else if (isQueue && currentRow && (event.modifiers & Qt.AltModifier)
                   && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            App.playback.moveEntryBy(currentRow.entryKey, event.key === Qt.Key_Up ? -1 : 1)
            event.accepted = true
        }
    }

    ScrollBar.vertical: ScrollBar {}

    delegate: TrackRow {
        id: row
        draggable: list.isQueue
        onActivated: list.activated(row.trackId, row.entryKey)
        onContextMenuRequested: list.openMenu(row.index)
        onDropped: (sceneY) => list.dropAt(row.entryKey, row.index, sceneY)
    }

    // Where a dragged queue row was let go: before the row under the
    // pointer, or at an end.
    function dropAt(entryKey, from, sceneY) {
        const y = list.contentItem.mapFromItem(null, 0, sceneY).y
        let to = list.indexAt(10, y)
        if (to < 0) to = y < 0 ? 0 : list.count - 1
        if (to !== from) App.playback.moveEntry(entryKey, to)
    }

    footer: PagingFooter {
        width: list.width
        paging: list.paging
        rows: list.count
    }

    TrackContextMenu {
        id: menu
        objectName: "trackMenu"
    }
    QueueContextMenu {
        id: queueMenu
        objectName: "queueMenu"
    }
}
