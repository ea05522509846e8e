import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// The queue screen over the real playback session.
Item {
    id: root
    width: 800
    height: 500

    Component { id: screenComponent; QueueScreen { anchors.fill: parent } }

    TestCase {
        name: "QueueScreen"
        when: windowShown

        function queue() { return App.playback.queue }
        function ids() {
            const out = []
            for (let i = 0; i < queue().count; ++i) out.push(queue().get(i).trackId)
            return out
        }
        function sections() {
            const out = []
            for (let i = 0; i < queue().count; ++i) out.push(queue().get(i).section)
            return out
        }
        function listOf(screen) {
            const list = findChild(screen, "queueList")
            tryVerify(() => list.visible && list.itemAtIndex(0) !== null)
            return list
        }

        function test_1_empty() {
            Fixture.setQueue(0, 0)
            tryCompare(queue(), "count", 0)
            const screen = createTemporaryObject(screenComponent, root)
            const empty = findChild(screen, "queueEmptyText")
            verify(empty.visible)
            compare(empty.text, "Queue is empty.\nPick a track to start playback.")
            verify(!findChild(screen, "clearQueueButton").enabled)
        }

        function test_2_a_click_plays_the_row_under_its_heading() {
            Fixture.setQueue(5, 1)
            tryCompare(App.playback, "currentIndex", 1)
            const screen = createTemporaryObject(screenComponent, root)
            const list = listOf(screen)
            compare(sections(), ["Earlier", "Now playing", "Next up", "Next up", "Next up"])
            // The headings are on screen, not only in the model.
            const headings = () => {
                const shown = []
                const items = list.contentItem.children
                for (let i = 0; i < items.length; ++i) {
                    if (items[i].visible && items[i].Accessible.role === Accessible.Heading)
                        shown.push(items[i].text)
                }
                return shown.sort()
            }
            tryVerify(() => headings().length === 3)
            compare(headings(), ["Earlier", "Next up", "Now playing"])
            tryVerify(() => list.itemAtIndex(3) !== null)
            const row = list.itemAtIndex(3)
            compare(row.Accessible.name, "Queued 4, Artist 4")
            mouseClick(row, row.width / 3, row.height / 2)
            tryCompare(App.playback, "currentIndex", 3)
            compare(ids(), [1, 2, 3, 4, 5])
            compare(sections(), ["Earlier", "Earlier", "Earlier", "Now playing", "Next up"])
        }

        function test_3_clear_keeps_the_playing_track_and_undo_brings_the_rest_back() {
            Fixture.setQueue(3, 1)
            tryCompare(queue(), "count", 3)
            tryCompare(App.playback, "currentIndex", 1)
            const screen = createTemporaryObject(screenComponent, root)
            const clear = findChild(screen, "clearQueueButton")
            const banner = findChild(screen, "undoClearBanner")
            verify(clear.enabled)
            verify(!banner.visible)
            compare(clear.Accessible.name, "Clear queue")
            mouseClick(clear)
            tryCompare(queue(), "count", 1)
            compare(ids(), [2])
            verify(!clear.enabled)
            tryVerify(() => banner.visible)
            const undo = findChild(screen, "undoClearButton")
            compare(undo.Accessible.name, "Undo")
            mouseClick(undo)
            tryCompare(queue(), "count", 3)
            compare(ids(), [1, 2, 3])
            verify(!banner.visible)
        }

        function test_4_the_keyboard_moves_and_removes_rows_and_the_focus_stays() {
            Fixture.setQueue(5, 0)
            tryCompare(App.playback, "currentIndex", 0)
            const screen = createTemporaryObject(screenComponent, root)
            const list = listOf(screen)
            list.forceActiveFocus()
            list.currentIndex = 3
            keyClick(Qt.Key_Up, Qt.AltModifier)
            tryVerify(() => queue().get(2).trackId === 4)
            compare(ids(), [1, 2, 4, 3, 5])
            compare(list.currentIndex, 2)  // the moved row keeps the keyboard
            verify(list.activeFocus)
            keyClick(Qt.Key_Delete)
            tryCompare(queue(), "count", 4)
            compare(ids(), [1, 2, 3, 5])
            verify(list.activeFocus)
            list.currentIndex = 0
            keyClick(Qt.Key_Delete)  // the playing track stays
            wait(100)
            compare(ids(), [1, 2, 3, 5])
        }

        function test_5_a_row_dragged_lands_where_it_is_let_go() {
            Fixture.setQueue(5, 0)
            tryCompare(App.playback, "currentIndex", 0)
            const screen = createTemporaryObject(screenComponent, root)
            const list = listOf(screen)
            tryVerify(() => list.itemAtIndex(4) !== null)
            // In the list's coordinates: the dragged row itself moves.
            const start = list.itemAtIndex(4).mapToItem(list, 60, 20)
            const end = list.itemAtIndex(1).mapToItem(list, 60, 20)
            mousePress(list, start.x, start.y)
            for (let step = 1; step <= 6; ++step)
                mouseMove(list, start.x, start.y + (end.y - start.y) * step / 6, -1, Qt.LeftButton)
            mouseRelease(list, end.x, end.y)
            tryVerify(() => queue().get(1).trackId === 5)
            compare(ids(), [1, 5, 2, 3, 4])
            compare(App.playback.currentIndex, 0)  // a drag is no click
        }
    }
}
