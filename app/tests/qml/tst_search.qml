import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// What the search screen sends, in order, for typing, Return, the clear
// button and the tabs, against a search that records its commands; a link
// typed or pasted opens instead of searching.
Item {
    id: root
    width: 800
    height: 500

    Component {
        id: recorder
        QtObject {
            property var calls: []
            property string query
            property string kind: "tracks"
            property bool loading: false
            property ListModel results: ListModel {}
            property ListModel people: ListModel {}
            property ListModel playlists: ListModel {}
            function setQuery(text) { calls = calls.concat(["setQuery:" + text]); query = text }
            function setKind(k) { calls = calls.concat(["setKind:" + k]); kind = k }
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
            compare(findChild(s.screen, "searchEmptyText").text, "Type to search SoundCloud, or paste a link.")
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
            s.search.results.append({ trackId: 5, title: "Found", artist: "Someone", artistId: 9,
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
            compare(findChild(s.screen, "searchEmptyText").text, "Type to search SoundCloud, or paste a link.")
            verify(findChild(s.screen, "searchEmptyText").visible)
        }

        function test_the_tabs_choose_the_kind_and_show_its_list() {
            const s = make()
            const tabs = findChild(s.screen, "searchTabs")
            compare(tabs.currentIndex, 0)
            mouseClick(findChild(s.screen, "peopleTab"))
            compare(s.search.calls, ["setKind:people"])
            s.search.people.append({ userId: 3, username: "dana", fullName: "Dana Jones",
                                     avatarUrl: "", permalinkUrl: "", verified: true,
                                     followersText: "12 followers", location: "" })
            tryVerify(() => findChild(s.screen, "peopleList").visible)
            verify(!findChild(s.screen, "resultList").visible)
            // The kind follows the search, not only the tab pressed.
            s.search.kind = "playlists"
            compare(tabs.currentIndex, 2)
            verify(findChild(s.screen, "searchEmptyText").visible)
            compare(s.search.calls, ["setKind:people"])
            // A screen reader's Press on a tab chooses it.
            findChild(s.screen, "tracksTab").Accessible.pressAction()
            compare(s.search.calls, ["setKind:people", "setKind:tracks"])
        }

        function test_a_link_opens_instead_of_searching_data() {
            return [
                { tag: "typed, then Return", paste: false },
                { tag: "pasted whole", paste: true },
            ]
        }
        function test_a_link_opens_instead_of_searching(data) {
            Fixture.showError("")
            const s = make()
            const link = "https://example.org/x"
            if (data.paste) {
                s.field.text = link
            } else {
                for (const c of link) keyClick(c)
                keyClick(Qt.Key_Return)
            }
            // Opened: another site is told in the banner, and nothing was searched.
            tryVerify(() => App.transientError.indexOf("not links to example.org") >= 0)
            verify(s.search.calls.indexOf("submit") < 0)
            if (data.paste) compare(s.search.calls, [])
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
