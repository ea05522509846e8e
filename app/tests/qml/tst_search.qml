import QtQuick
import QtTest
import Tolvena

// What the search screen sends, in order, for typing, Return and the clear
// button, against a search that records its commands.
Item {
    id: root
    width: 800
    height: 500

    Component {
        id: recorder
        QtObject {
            property var calls: []
            property string query
            property bool loading: false
            property ListModel results: ListModel {}
            function setQuery(text) { calls = calls.concat(["setQuery:" + text]); query = text }
            function submit() { calls = calls.concat(["submit"]) }
            function clear() { calls = calls.concat(["clear"]); results.clear() }
        }
    }
    Component {
        id: screenComponent
        SearchScreen { anchors.fill: parent }
    }

    TestCase {
        name: "SearchScreen"
        when: windowShown

        function make() {
            const search = createTemporaryObject(recorder, root)
            const screen = createTemporaryObject(screenComponent, root, { search: search })
            const field = findChild(screen, "searchField")
            field.forceActiveFocus()
            return { search, screen, field }
        }

        function test_each_keystroke_then_return() {
            const s = make()
            compare(findChild(s.screen, "searchEmptyText").text, "Type to search SoundCloud.")
            keyClick("a"); keyClick("b"); keyClick("c")
            compare(s.search.calls, ["setQuery:a", "setQuery:ab", "setQuery:abc"])
            keyClick(Qt.Key_Return)
            compare(s.search.calls, ["setQuery:a", "setQuery:ab", "setQuery:abc",
                                     "setQuery:abc", "submit"])
            compare(findChild(s.screen, "searchEmptyText").text, "No results.")
        }

        function test_the_clear_button_clears_then_empties_the_query() {
            const s = make()
            verify(!findChild(s.screen, "clearSearchButton").visible)
            keyClick("x")
            s.search.results.append({ trackId: 5, title: "Found", artist: "Someone",
                                      artworkUrl: "", permalinkUrl: "", durationHuman: "00:03:00",
                                      drmProtected: false, blocked: false, preview: false, entryKey: -1, section: "",
                                      fullDurationHuman: "00:03:00", liked: false, reposted: false,
                                      playing: false })
            verify(findChild(s.screen, "resultList").visible)
            const clear = findChild(s.screen, "clearSearchButton")
            verify(clear.visible)
            s.search.calls = []
            mouseClick(clear)
            compare(s.search.calls, ["clear", "setQuery:"])
            compare(s.field.text, "")
            compare(findChild(s.screen, "searchEmptyText").text, "Type to search SoundCloud.")
            verify(findChild(s.screen, "searchEmptyText").visible)
        }

        function test_the_real_search_holds_what_was_typed() {
            const screen = createTemporaryObject(screenComponent, root)
            findChild(screen, "searchField").forceActiveFocus()
            keyClick("l"); keyClick("o")
            tryCompare(App.search, "query", "lo")
            mouseClick(findChild(screen, "clearSearchButton"))
            tryCompare(App.search, "query", "")
        }
    }
}
