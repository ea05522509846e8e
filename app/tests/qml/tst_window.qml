import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// The sidebar's selection and titles, the account footer, the sign-in sheet
// and the update banner.
Item {
    id: root
    width: 900
    height: 600

    Component { id: sidebarComponent; Sidebar { width: 240; height: root.height } }
    Component { id: detailComponent; DetailView { x: 240; width: 660; height: root.height } }
    Component { id: sheetComponent; SignInSheet {} }
    Component {
        id: fakeUpdate
        QtObject {
            property bool available: true
            property string version: "9.9.9"
            property string downloadUrl: "https://example.org/tolvena-9.9.9.tar.gz"
            property int dismissals: 0
            function dismiss() { dismissals += 1; available = false }
        }
    }
    Component { id: bannerComponent; UpdateBanner { width: root.width } }
    Component { id: playlistMenuComponent; PlaylistContextMenu {} }

    TestCase {
        name: "Window"
        when: windowShown

        readonly property var sectionRows: ["streamRow", "searchRow", "likesRow", "queueRow"]

        function selectedRows(sidebar) {
            return sectionRows.filter(name => findChild(sidebar, name).selected)
        }

        function test_1_the_selection_is_never_empty() {
            App.selectSection(AppModel.Stream)
            const sidebar = createTemporaryObject(sidebarComponent, root)
            tryVerify(() => findChild(sidebar, "queueRow").y > 0)  // laid out
            compare(selectedRows(sidebar), ["streamRow"])
            // Clicking the selected row again keeps it.
            mouseClick(findChild(sidebar, "streamRow"))
            compare(selectedRows(sidebar), ["streamRow"])
            compare(App.section, AppModel.Stream)
            for (const name of ["likesRow", "queueRow", "searchRow", "searchRow", "streamRow"]) {
                const row = findChild(sidebar, name)
                mouseClick(row)
                compare(selectedRows(sidebar), [name])
                verify(row.Accessible.selected)
            }
        }

        function test_2_titles_follow_the_section_and_fall_back_for_playlists() {
            const detail = createTemporaryObject(detailComponent, root)
            const title = () => findChild(detail, "screenTitle").text
            App.selectSection(AppModel.Likes)
            tryCompare(findChild(detail, "screenTitle"), "text", "Likes")
            App.selectSection(AppModel.Queue)
            tryVerify(() => title() === "Queue")
            // A playlist the library does not know: the generic title.
            App.selectPlaylist("user:424242")
            tryVerify(() => title() === "Playlist")
            const sidebar = createTemporaryObject(sidebarComponent, root)
            compare(selectedRows(sidebar), [])
            verify(!findChild(sidebar, "playlistsHeading").visible)
            App.selectSection(AppModel.Stream)
            tryVerify(() => title() === "Stream")
            compare(selectedRows(sidebar), ["streamRow"])
        }

        function test_3_signed_out_footer_opens_the_sheet() {
            verify(!App.auth.authed)
            const sidebar = createTemporaryObject(sidebarComponent, root)
            compare(findChild(sidebar, "accountLabel").text, "Not signed in")
            verify(!findChild(sidebar, "signOutButton").visible)
            const avatar = findChild(sidebar, "avatar")
            compare(avatar.placeholderIcon, "tolvena-person-outline")
            compare(avatar.placeholderColor, Theme.secondary)
            const sheet = createTemporaryObject(sheetComponent, root)
            const content = findChild(sheet, "signInContent")
            verify(!sheet.visible)
            verify(!content.active)
            mouseClick(findChild(sidebar, "signInButton"))
            verify(App.showLogin)
            tryVerify(() => sheet.opened)
            verify(content.active)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !App.showLogin)
            tryVerify(() => !sheet.visible)
            verify(!content.active)
            App.showLogin = true
            tryVerify(() => sheet.opened)
            mouseClick(findChild(sheet, "closeSignInButton"))
            verify(!App.showLogin)
        }

        function test_4_download_keeps_the_offer_and_close_dismisses_it() {
            const update = createTemporaryObject(fakeUpdate, root)
            const banner = createTemporaryObject(bannerComponent, root, { update: update })
            verify(banner.visible)
            compare(findChild(banner, "updateText").text, "tolvena 9.9.9 is available.")
            Fixture.forgetOpenedUrls()
            mouseClick(findChild(banner, "downloadButton"))
            compare(Fixture.openedUrls, ["https://example.org/tolvena-9.9.9.tar.gz"])
            verify(banner.visible)
            compare(update.dismissals, 0)
            const close = findChild(banner, "dismissUpdateButton")
            compare(close.Accessible.name, "Don't remind me about this version")
            mouseClick(close)
            compare(update.dismissals, 1)
            verify(!banner.visible)
        }

        function test_6_playlist_menus_data() {
            return [
                { tag: "system", key: "system:soundcloud:system-playlists:weekly:soundcloud:users:7",
                  web: "", items: ["Play next", "Add to queue", "Copy tolvena:// link"],
                  link: "tolvena://system-playlist/soundcloud:system-playlists:weekly:soundcloud:users:7" },
                { tag: "user", key: "user:1500901188", web: "https://soundcloud.com/sam/sets/night",
                  items: ["Play next", "Add to queue", "Open playlist page", "Copy link",
                          "Copy tolvena:// link"],
                  link: "tolvena://playlist/1500901188" },
            ]
        }
        function test_6_playlist_menus(data) {
            const menu = createTemporaryObject(playlistMenuComponent, root)
            menu.show(data.key, data.web)
            tryVerify(() => menu.opened)
            const shown = []
            for (let i = 0; i < menu.count; ++i) {
                // Separators have no text.
                if (menu.itemAt(i).visible && menu.itemAt(i).text) shown.push(menu.itemAt(i).text)
            }
            compare(shown, data.items)
            findChild(menu, "copyTolvenaLink").triggered()
            compare(Fixture.clipboardText(), data.link)
            if (data.web !== "") {
                Fixture.forgetOpenedUrls()
                findChild(menu, "openPlaylistPage").triggered()
                compare(Fixture.openedUrls, [data.web])
            }
            menu.close()
        }

        function test_5_a_download_address_that_is_no_url_opens_nothing() {
            const update = createTemporaryObject(fakeUpdate, root, { downloadUrl: "not a url" })
            const banner = createTemporaryObject(bannerComponent, root, { update: update })
            Fixture.forgetOpenedUrls()
            mouseClick(findChild(banner, "downloadButton"))
            compare(Fixture.openedUrls, [])
            verify(banner.visible)
        }
    }
}
