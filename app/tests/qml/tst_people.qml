import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// The screens of people and history against the real application, signed
// out: a person's page says why it is empty and Back returns; Following and
// Recently played show their empty states.
Item {
    id: root
    width: 900
    height: 600

    Component { id: detailComponent; DetailView { anchors.fill: parent } }

    TestCase {
        name: "People"
        when: windowShown

        function visibleText(item, name) {
            const found = findChild(item, name)
            return found && found.visible ? found.text : null
        }

        function test_a_person_s_page_that_cannot_load_says_why_and_back_returns() {
            App.selectSection(AppModel.Stream)
            const detail = createTemporaryObject(detailComponent, root)
            tryCompare(findChild(detail, "screenTitle"), "text", "Stream")
            verify(!findChild(detail, "backButton").visible)
            App.openPerson(42)
            tryCompare(findChild(detail, "screenTitle"), "text", "Profile")
            const back = findChild(detail, "backButton")
            verify(back.visible)
            compare(back.Accessible.name, "Back")
            // No profile: no Follow, no tabs; why not.
            verify(!findChild(detail, "followButton").visible)
            verify(!findChild(detail, "personTabs").visible)
            const state = findChild(detail, "personState")
            verify(state.visible)
            tryVerify(() => visibleText(state, "emptyText") === "Sign in to see people's pages.")
            mouseClick(back)
            compare(App.section, AppModel.Stream)
            tryCompare(findChild(detail, "screenTitle"), "text", "Stream")
            App.goForward()
            compare(App.personId, 42)
            App.selectSection(AppModel.Stream)
        }

        function test_empty_states_data() {
            return [
                { tag: "following, signed out", section: AppModel.Following,
                  title: "Following", empty: "Sign in to see who you follow." },
                { tag: "recently played", section: AppModel.History,
                  title: "Recently played",
                  empty: "Tracks you listen to for 30 seconds or more show here." },
            ]
        }
        function test_empty_states(data) {
            verify(!App.auth.authed)
            App.selectSection(data.section)
            const detail = createTemporaryObject(detailComponent, root)
            tryCompare(findChild(detail, "screenTitle"), "text", data.title)
            tryCompare(findChild(detail, "emptyText"), "text", data.empty)
            verify(findChild(detail, "emptyText").visible)
            App.selectSection(AppModel.Stream)
        }

        function test_clear_history_is_offered_only_with_something_to_clear() {
            App.selectSection(AppModel.History)
            const detail = createTemporaryObject(detailComponent, root)
            const clear = findChild(detail, "clearHistoryButton")
            tryVerify(() => clear !== null)
            compare(clear.Accessible.name, "Clear history")
            verify(!clear.enabled)
            verify(!findChild(detail, "refreshButton").visible)
            App.selectSection(AppModel.Stream)
        }
    }
}
