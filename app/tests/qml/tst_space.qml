import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// Space plays and pauses anywhere in the window, except where it types.
Item {
    id: root
    width: 1000
    height: 600

    PlayerBar {
        id: bar
        anchors.bottom: parent.bottom
        width: parent.width
    }
    SearchScreen {
        id: search
        width: parent.width
        height: 400
        search: QtObject {
            property string query
            property bool loading: false
            property ListModel results: ListModel {}
            function setQuery(text) { query = text }
            function submit() {}
            function clear() {}
        }
    }

    TestCase {
        name: "Space"
        when: windowShown

        function toggles() { return Fixture.backendCalls().filter(c => c === "toggle").length }

        function test_space_toggles_but_types_in_the_search_field() {
            const field = findChild(search, "searchField")
            field.focus = false
            root.forceActiveFocus()
            let before = toggles()
            keyClick(Qt.Key_Space)
            tryVerify(() => toggles() === before + 1, 2000)

            field.forceActiveFocus()
            before = toggles()
            keyClick("a")
            keyClick(Qt.Key_Space)
            keyClick("b")
            compare(field.text, "a b")
            wait(100)
            compare(toggles(), before)
        }
    }
}
