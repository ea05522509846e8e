import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// The queue screen over the real queue.
Item {
    id: root
    width: 800
    height: 500

    Component { id: screenComponent; QueueScreen { anchors.fill: parent } }

    TestCase {
        name: "QueueScreen"
        when: windowShown

        function ids() {
            const out = []
            for (let i = 0; i < App.queue.tracks.count; ++i) out.push(App.queue.tracks.get(i).trackId)
            return out
        }

        function test_1_empty() {
            App.queue.clear()
            tryCompare(App.queue.tracks, "count", 0)
            const screen = createTemporaryObject(screenComponent, root)
            const empty = findChild(screen, "queueEmptyText")
            verify(empty.visible)
            compare(empty.text, "Queue is empty.\nPick a track to start playback.")
            verify(!findChild(screen, "clearQueueButton").enabled)
        }

        function test_2_a_click_jumps_within_the_queue() {
            Fixture.setQueue(5, 0)
            tryCompare(App.queue.tracks, "count", 5)
            const screen = createTemporaryObject(screenComponent, root)
            const list = findChild(screen, "queueList")
            verify(list.visible)
            tryVerify(() => list.itemAtIndex(2) !== null)
            const row = list.itemAtIndex(2)
            compare(row.Accessible.name, "Queued 3, Artist 3")
            mouseClick(row, row.width / 3, row.height / 2)
            tryCompare(App.queue, "currentIndex", 2)
            compare(ids(), [1, 2, 3, 4, 5])
        }

        function test_3_clear_queue() {
            Fixture.setQueue(3, 1)
            tryCompare(App.queue.tracks, "count", 3)
            const screen = createTemporaryObject(screenComponent, root)
            const clear = findChild(screen, "clearQueueButton")
            verify(clear.enabled)
            compare(clear.Accessible.name, "Clear queue")
            mouseClick(clear)
            tryCompare(App.queue.tracks, "count", 0)
            verify(findChild(screen, "queueEmptyText").visible)
            verify(!clear.enabled)
        }
    }
}
