import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// The list screen's states, a DRM row, the playing row and the context menu,
// over small list fixtures with the track model's roles.
Item {
    id: root
    width: 900
    height: 500

    function track(id, fields) {
        return Object.assign({ trackId: id, title: "Track " + id, artist: "Artist " + id, artistId: 100 + id,
                               artworkUrl: "", permalinkUrl: "https://soundcloud.com/artist-" + id + "/track-" + id,
                               durationHuman: "00:03:0" + (id % 10), drmProtected: false,
                               blocked: false, preview: false, entryKey: -1, section: "", fullDurationHuman: "00:03:0" + (id % 10),
                               liked: false, reposted: false, playing: false }, fields || {})
    }

    Component { id: listModel; ListModel {} }
    Component { id: pagedComponent; PagedList {} }
    Component {
        id: screenComponent
        TrackListScreen {
            anchors.fill: parent
            property var played: []
            property int refreshes: 0
            onPlay: (trackId) => played = played.concat([trackId])
            onRefresh: refreshes += 1
        }
    }

    TestCase {
        name: "TrackLists"
        when: windowShown

        function make(rows, props) {
            const model = createTemporaryObject(listModel, root)
            for (const r of rows) model.append(r)
            return createTemporaryObject(screenComponent, root,
                                         Object.assign({ tracks: model }, props || {}))
        }
        function visibleText(screen, name) {
            const item = findChild(screen, name)
            return item && item.visible ? item.text : null
        }

        function test_states_data() {
            return [
                { tag: "empty and loading", rows: 0, loading: true, error: "",
                  loadingText: "Loading…", empty: null, banner: false, list: false },
                { tag: "empty with an error", rows: 0, loading: false, error: "stream: offline",
                  loadingText: null, empty: "Nothing here yet.", banner: true, list: false },
                { tag: "empty", rows: 0, loading: false, error: "",
                  loadingText: null, empty: "Nothing here yet.", banner: false, list: false },
                { tag: "listed with an error", rows: 3, loading: false, error: "stream: offline",
                  loadingText: null, empty: null, banner: true, list: true },
                { tag: "listed while loading", rows: 3, loading: true, error: "",
                  loadingText: null, empty: null, banner: false, list: true },
            ]
        }
        function test_states(data) {
            const rows = []
            for (let i = 1; i <= data.rows; ++i) rows.push(root.track(i))
            const screen = make(rows, { loading: data.loading, error: data.error })
            compare(visibleText(screen, "loadingText"), data.loadingText)
            compare(visibleText(screen, "emptyText"), data.empty)
            compare(findChild(screen, "listError").visible, data.banner)
            if (data.banner) compare(findChild(screen, "listError").message, data.error)
            compare(findChild(screen, "trackList").visible, data.list)
            // The refresh button gives way to a spinner while loading.
            compare(findChild(screen, "refreshButton").visible, !data.loading)
        }

        function test_refresh_button_and_ctrl_r() {
            const screen = make([root.track(1)])
            mouseClick(findChild(screen, "refreshButton"))
            compare(screen.refreshes, 1)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(screen.refreshes, 2)
            screen.loading = true
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(screen.refreshes, 2)
        }

        function test_an_unplayable_row_is_dimmed_badged_and_still_plays_data() {
            return [
                { tag: "DRM-only", fields: { drmProtected: true }, badge: "DRM",
                  says: "DRM-protected - SoundCloud only serves this track as encrypted HLS, which tolvena can't play" },
                { tag: "blocked in this country", fields: { blocked: true }, badge: "Unavailable",
                  says: "Not available in your country - SoundCloud doesn't offer this track where you are" },
            ]
        }

        function test_an_unplayable_row_is_dimmed_badged_and_still_plays(data) {
            const screen = make([root.track(1), root.track(2, data.fields), root.track(3)])
            const list = findChild(screen, "trackList")
            tryVerify(() => list.itemAtIndex(1) !== null)
            const unplayable = list.itemAtIndex(1)
            const plain = list.itemAtIndex(0)
            compare(findChild(unplayable, "trailing").opacity, 0.45)
            compare(findChild(plain, "trailing").opacity, 1.0)
            const title = findChild(unplayable, "title")
            compare(title.opacity, 1.0)
            compare(title.text, "Track 2")
            const shown = []
            let badge = null
            const trailing = findChild(unplayable, "trailing")
            for (let i = 0; i < trailing.children.length; ++i) {
                const c = trailing.children[i]
                if (c.explanation !== undefined && c.visible) shown.push(c.text)
                if (c.text === data.badge) badge = c
            }
            verify(badge && badge.visible)
            compare(shown, [data.badge])  // the one reason, no other badge
            compare(badge.Accessible.name, data.says)
            mouseClick(unplayable, unplayable.width / 3, unplayable.height / 2)
            compare(screen.played, [2])  // by track id
        }

        function test_a_preview_row_is_badged_shows_the_whole_length_and_is_not_dimmed() {
            const screen = make([root.track(1), root.track(2, { preview: true, durationHuman: "00:00:30",
                                                                fullDurationHuman: "00:04:05" })])
            const list = findChild(screen, "trackList")
            tryVerify(() => list.itemAtIndex(1) !== null)
            const rowBadges = (row) => {
                const found = {}
                const trailing = findChild(row, "trailing")
                for (let i = 0; i < trailing.children.length; ++i) {
                    const c = trailing.children[i]
                    if (c.text !== undefined && c.visible) found[c.text] = c
                }
                return found
            }
            const preview = rowBadges(list.itemAtIndex(1))
            verify(preview["Preview"])
            verify(!preview["DRM"])
            verify(preview["00:04:05"], "the whole track's length shows, not the excerpt's")
            verify(!preview["00:00:30"])
            compare(findChild(list.itemAtIndex(1), "trailing").opacity, 1.0)  // it plays
            compare(list.itemAtIndex(1).Accessible.description, "00:04:05, preview only")
            const plain = rowBadges(list.itemAtIndex(0))
            verify(!plain["Preview"])
            verify(plain["00:03:01"])
        }

        // The list's model loads more through Qt's fetchMore as the view
        // makes its last row, also when rows are reused from the view's pool.
        function test_the_end_of_a_growing_list_asks_for_the_next_page_and_the_footer_tells_how_it_went() {
            const paged = createTemporaryObject(pagedComponent, root)
            paged.publish(60, true, false, "")
            const screen = createTemporaryObject(screenComponent, root, { tracks: paged.model })
            const list = findChild(screen, "trackList")
            tryVerify(() => list.count === 60)
            const thereAndBack = () => {
                list.positionViewAtBeginning()
                wait(0)
                list.positionViewAtEnd()
                wait(50)
            }
            wait(50)
            compare(paged.asks, 0)  // the top of a long list is far from its end
            list.positionViewAtEnd()
            tryCompare(paged, "asks", 1)

            paged.publish(60, true, true, "")
            tryVerify(() => findChild(list.footerItem, "moreLoading").visible)
            thereAndBack()
            compare(paged.asks, 1)  // one page at a time

            paged.publish(60, true, false, "get_my_stream: network timed out")
            const failed = findChild(list.footerItem, "moreError")
            tryVerify(() => failed.visible)
            verify(!findChild(list.footerItem, "moreLoading").visible)
            thereAndBack()
            compare(paged.asks, 1)  // a failure waits for the person
            mouseClick(findChild(list.footerItem, "moreRetry"))
            compare(paged.asks, 2)

            // The page arrives; the next is asked for at the new end.
            paged.publish(60, true, true, "")
            paged.publish(110, true, false, "")
            tryVerify(() => list.count === 110)
            wait(50)
            compare(paged.asks, 2)
            list.positionViewAtEnd()
            tryCompare(paged, "asks", 3)

            // At the end of the list nothing more is asked for.
            paged.publish(110, true, true, "")
            paged.publish(130, false, false, "")
            thereAndBack()
            compare(paged.asks, 3)
            tryCompare(list.footerItem, "height", 0)
        }

        function test_the_artist_s_name_opens_their_page_when_they_are_known() {
            const screen = make([root.track(1), root.track(2, { artistId: 0 })])
            const list = findChild(screen, "trackList")
            tryVerify(() => list.itemAtIndex(1) !== null)
            App.selectSection(AppModel.Likes)
            const known = findChild(list.itemAtIndex(0), "artistButton")
            compare(known.Accessible.name, "Artist 1")
            verify(known.enabled)
            mouseClick(known)
            compare(App.section, AppModel.Person)
            compare(App.personId, 101)
            compare(screen.played, [])  // the name is not the row
            App.goBack()
            compare(App.section, AppModel.Likes)
            // Not known: plain text, and a click plays the row.
            const unknown = findChild(list.itemAtIndex(1), "artistButton")
            verify(!unknown.enabled)
            mouseClick(unknown)
            compare(App.section, AppModel.Likes)
            compare(screen.played, [2])
            // A screen reader's Press.
            known.Accessible.pressAction()
            compare(App.personId, 101)
            App.goBack()
        }

        function test_like_and_repost_are_disabled_while_signed_out() {
            verify(!App.auth.authed)
            const screen = make([root.track(1, { liked: true })])
            const list = findChild(screen, "trackList")
            tryVerify(() => list.itemAtIndex(0) !== null)
            const trailing = findChild(list.itemAtIndex(0), "trailing")
            let buttons = []
            for (let i = 0; i < trailing.children.length; ++i) {
                const c = trailing.children[i]
                if (c.tip === "Like" || c.tip === "Repost") buttons.push(c)
            }
            compare(buttons.length, 2)
            for (const b of buttons) {
                verify(b.visible)
                verify(!b.enabled)
            }
            compare(buttons[0].iconName, "tolvena-heart-filled")
        }

        function test_the_playing_row_is_marked() {
            const screen = make([root.track(1), root.track(2, { playing: true })])
            const list = findChild(screen, "trackList")
            tryVerify(() => list.itemAtIndex(1) !== null)
            const row = list.itemAtIndex(1)
            verify(row.Accessible.selected)
            verify(!list.itemAtIndex(0).Accessible.selected)
            // Text keeps 8 bits a channel: compare as #rrggbb.
            compare(String(findChild(row, "title").color), String(Theme.nowPlayingOrange))
            compare(row.Accessible.role, Accessible.ListItem)
            compare(list.Accessible.role, Accessible.List)
        }

        function menuItems(menu) {
            const shown = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item.visible && item.text) shown.push(item.text)  // not separators
            }
            return shown
        }

        function test_context_menu_data() {
            return [
                { tag: "with a permalink and an artist", permalink: "https://soundcloud.com/artist-7/track-7",
                  artistId: 107,
                  items: ["Play next", "Add to queue", "Open track page", "Go to artist",
                          "Copy link", "Copy tolvena:// link"] },
                { tag: "without a permalink", permalink: "", artistId: 107,
                  items: ["Play next", "Add to queue", "Go to artist", "Copy tolvena:// link"] },
                { tag: "an artist not known", permalink: "https://soundcloud.com/artist-7/track-7",
                  artistId: 0,
                  items: ["Play next", "Add to queue", "Open track page", "Copy link",
                          "Copy tolvena:// link"] },
            ]
        }
        function test_context_menu(data) {
            const screen = make([root.track(7, { permalinkUrl: data.permalink, artistId: data.artistId })])
            const list = findChild(screen, "trackList")
            tryVerify(() => list.itemAtIndex(0) !== null)
            const row = list.itemAtIndex(0)
            mouseClick(row, row.width / 3, row.height / 2, Qt.RightButton)
            const menu = findChild(list, "trackMenu")
            verify(menu)
            tryVerify(() => menu.opened)
            compare(menuItems(menu), data.items)
            compare(screen.played, [])

            Fixture.forgetOpenedUrls()
            if (data.artistId > 0) {
                // The artist's page opens in the window, not the browser.
                findChild(menu, "goToArtist").triggered()
                compare(App.section, AppModel.Person)
                compare(App.personId, data.artistId)
                compare(Fixture.openedUrls, [])
                App.goBack()
            }
            menu.open()
            findChild(menu, "copyTolvenaLink").triggered()
            compare(Fixture.clipboardText(), "tolvena://track/7")
            if (data.permalink !== "") {
                findChild(menu, "copyLink").triggered()
                compare(Fixture.clipboardText(), data.permalink)
            }
            menu.close()
        }
    }
}
