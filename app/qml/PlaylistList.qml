import QtQuick
import QtQuick.Controls
import Tolvena

// A scrolling list of playlists that grows as it is scrolled. A click or
// Return opens a playlist's screen.
ListView {
    id: list

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 0
    activeFocusOnTab: true
    keyNavigationEnabled: true
    Accessible.role: Accessible.List

    function openCurrent() {
        const row = currentIndex >= 0 && model ? model.get(currentIndex) : null
        if (row && row.keyId) App.selectPlaylist(row.keyId)
    }
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()

    ScrollBar.vertical: ScrollBar {}

    delegate: PlaylistRow {
        id: row
        onActivated: App.selectPlaylist(row.keyId)
    }
    footer: PagingFooter {
        width: list.width
        paging: list.model && list.model.more ? list.model.more : null
        rows: list.count
    }
}
