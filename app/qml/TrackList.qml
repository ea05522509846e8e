import QtQuick
import QtQuick.Controls
import Tolvena

// A scrolling list of track rows with their context menu. Rows are reused as
// they scroll out, and only rows on screen load artwork.
ListView {
    id: list

    signal activated(int index)

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 400
    activeFocusOnTab: true
    keyNavigationEnabled: true

    Accessible.role: Accessible.List

    Keys.onReturnPressed: list.activated(list.currentIndex)
    Keys.onEnterPressed: list.activated(list.currentIndex)

    ScrollBar.vertical: ScrollBar {}

    delegate: TrackRow {
        onActivated: (i) => list.activated(i)
        onContextMenuRequested: (i) => menu.show(list.model.get(i))
    }

    TrackContextMenu {
        id: menu
        objectName: "trackMenu"
    }
}
