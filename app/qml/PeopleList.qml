import QtQuick
import QtQuick.Controls
import Tolvena

// A scrolling list of people that grows as it is scrolled (its model's
// fetchMore, as the track lists do). A click or Return opens a person's page.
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
        if (row && row.userId) App.openPerson(row.userId)
    }
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()

    ScrollBar.vertical: ScrollBar {}

    delegate: PersonRow {
        id: row
        onActivated: App.openPerson(row.userId)
    }
    footer: PagingFooter {
        width: list.width
        paging: list.model && list.model.more ? list.model.more : null
        rows: list.count
    }
}
