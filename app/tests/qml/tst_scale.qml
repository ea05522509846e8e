import QtQuick
import QtTest
import Tolvena

// Ten thousand likes: the list makes rows only for what is on screen (and a
// small margin), reuses them while scrolling, and reaches the end.
Item {
    id: root
    width: 900
    height: 600

    ListModel { id: many }
    Component {
        id: screenComponent
        TrackListScreen { anchors.fill: parent; tracks: many }
    }

    TestCase {
        name: "Scale"
        when: windowShown

        function initTestCase() {
            for (let i = 0; i < 10000; ++i) {
                many.append({ trackId: i + 1, title: "Liked " + (i + 1), artist: "Artist " + (i % 97),
                              artistId: i % 97 + 1, artworkUrl: "",
                              permalinkUrl: "", durationHuman: "00:03:00", drmProtected: i % 13 === 0, blocked: false, entryKey: -1, section: "",
                              preview: false, fullDurationHuman: "00:03:00", liked: true, reposted: false, playing: false })
            }
        }

        function rowsMade(list) {
            let rows = 0
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const child = list.contentItem.children[i]
                if (child.visible && child.hasOwnProperty("trackId")) ++rows
            }
            return rows
        }

        function test_only_rows_on_screen_exist_while_scrolling_to_the_end() {
            const screen = createTemporaryObject(screenComponent, root)
            const list = findChild(screen, "trackList")
            tryVerify(() => list.count === 10000)
            const onScreen = Math.ceil(list.height / 40) + 1
            // The cache margin (400 px) above and below adds about 20 rows.
            const bound = onScreen + 2 * Math.ceil(list.cacheBuffer / 40) + 2
            let most = 0
            for (let step = 0; step < 60; ++step) {
                list.contentY += 4000
                wait(0)
                most = Math.max(most, rowsMade(list))
            }
            verify(most <= bound, "rows made: " + most + ", bound " + bound)
            list.positionViewAtEnd()
            tryVerify(() => list.itemAtIndex(9999) !== null)
            compare(list.itemAtIndex(9999).Accessible.name, "Liked 10000, Artist " + (9999 % 97))
        }
    }
}
