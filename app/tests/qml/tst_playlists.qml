import QtQuick
import QtTest
import Tolvena
import TolvenaTest

// Making and editing the person's playlists in the window: the title
// dialog's rules, the confirmation, the edit keys and menu items only for
// a playlist that takes edits, and "Add to Playlist" offering the
// playlists it is given. A stand-in bridge records the edits asked for.
Item {
    id: root
    width: 900
    height: 500

    function track(id) {
        return { trackId: id, title: "Track " + id, artist: "Artist " + id, artistId: 100 + id,
                 artworkUrl: "", permalinkUrl: "", durationHuman: "00:03:00", drmProtected: false,
                 blocked: false, preview: false, entryKey: -1, section: "",
                 fullDurationHuman: "00:03:00", liked: false, reposted: false, playing: false }
    }

    Component { id: listModel; ListModel {} }
    // What the screens read of a playlist's bridge, and the edits they ask.
    Component {
        id: fakePlaylist
        QtObject {
            property bool editable: true
            property bool isPublic: true
            property bool saving: false
            property string title: "Mix"
            property var edits: []
            function removeRow(row, trackId) { edits = edits.concat([["remove", row, trackId]]) }
            function moveBy(row, trackId, delta) { edits = edits.concat([["moveBy", row, trackId, delta]]) }
            function moveRow(row, trackId, to) { edits = edits.concat([["move", row, trackId, to]]) }
            function setPublic(value) { edits = edits.concat([["setPublic", value]]) }
        }
    }
    Component {
        id: screenComponent
        TrackListScreen {
            id: screen
            anchors.fill: parent
            PlaylistTools {
                playlist: screen.playlist
                keyId: "user:1"
            }
        }
    }
    Component { id: titleDialog; PlaylistTitleDialog {} }
    Component { id: confirmDialog; ConfirmDialog { heading: "Delete “Mix”?"; confirmText: "Delete" } }
    Component { id: trackMenu; TrackContextMenu {} }

    TestCase {
        name: "Playlists"
        when: windowShown

        function make(editable) {
            const model = createTemporaryObject(listModel, root)
            for (const id of [1, 2, 3]) model.append(root.track(id))
            const playlist = createTemporaryObject(fakePlaylist, root, { editable: editable })
            const screen = createTemporaryObject(screenComponent, root,
                                                 { tracks: model, playlist: playlist })
            const list = findChild(screen, "trackList")
            tryVerify(() => list.itemAtIndex(2) !== null)
            return { screen: screen, list: list, playlist: playlist, model: model }
        }
        function shownItems(menu) {
            const shown = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item.visible && item.text) shown.push(item.text)
            }
            return shown
        }

        function test_the_title_rules_decide_the_confirm_button_data() {
            const emoji = "\u{1F3B5}"
            return [
                { tag: "empty", text: "", ok: false, told: false },
                { tag: "blanks", text: "   ", ok: false, told: false },
                { tag: "a title", text: "Mix", ok: true, told: false },
                { tag: "100", text: "a".repeat(100), ok: true, told: false },
                { tag: "101", text: "a".repeat(101), ok: false, told: true },
                { tag: "100 emoji", text: emoji.repeat(100), ok: true, told: false },
            ]
        }
        function test_the_title_rules_decide_the_confirm_button(data) {
            const dialog = createTemporaryObject(titleDialog, root)
            const confirmed = []
            dialog.confirmed.connect((title, isPublic) => confirmed.push([title, isPublic]))
            dialog.show("", true)
            tryVerify(() => dialog.opened)
            const field = findChild(dialog.contentItem, "playlistTitleField")
            verify(field.activeFocus)  // typing goes straight into the title
            field.text = data.text
            compare(findChild(dialog.contentItem, "confirmPlaylistTitle").enabled, data.ok)
            compare(findChild(dialog.contentItem, "playlistTitleProblem").visible, data.told)
            keyClick(Qt.Key_Return)
            compare(confirmed.length, data.ok ? 1 : 0)
            if (data.ok) tryVerify(() => !dialog.visible)
            else verify(dialog.opened)
        }

        function test_a_new_playlist_can_be_made_private_by_keyboard() {
            const dialog = createTemporaryObject(titleDialog, root)
            const confirmed = []
            dialog.confirmed.connect((title, isPublic) => confirmed.push([title, isPublic]))
            dialog.show("", true)
            tryVerify(() => dialog.opened)
            keyClick(Qt.Key_M)
            keyClick(Qt.Key_Tab)  // Public
            keyClick(Qt.Key_Right)  // Private
            keyClick(Qt.Key_Left)  // Public
            keyClick(Qt.Key_Right)  // Private
            keyClick(Qt.Key_Return)
            compare(confirmed, [["m", false]])
        }

        function test_the_confirmation_answers_once_and_escape_declines() {
            const dialog = createTemporaryObject(confirmDialog, root)
            let yes = 0, no = 0
            dialog.confirmed.connect(() => ++yes)
            dialog.declined.connect(() => ++no)
            dialog.show()
            tryVerify(() => dialog.opened)
            // The keyboard starts on Cancel: Return never deletes by accident.
            verify(findChild(dialog.contentItem, "declineButton").activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            compare([yes, no], [0, 1])
            dialog.show()
            tryVerify(() => dialog.opened)
            findChild(dialog.contentItem, "confirmButton").clicked()
            tryVerify(() => !dialog.visible)
            compare([yes, no], [1, 1])
        }

        function test_edit_keys_and_controls_only_for_a_playlist_that_takes_edits_data() {
            return [ { tag: "own", editable: true }, { tag: "someone else's", editable: false } ]
        }
        function test_edit_keys_and_controls_only_for_a_playlist_that_takes_edits(data) {
            const made = make(data.editable)
            const list = made.list
            list.forceActiveFocus()
            list.currentIndex = 1
            keyClick(Qt.Key_Down, Qt.AltModifier)
            keyClick(Qt.Key_Up, Qt.AltModifier)
            keyClick(Qt.Key_Delete)
            // The row shown and its track go along, so that a stale row is caught.
            compare(made.playlist.edits, data.editable
                    ? [["moveBy", 1, 2, 1], ["moveBy", 1, 2, -1], ["remove", 1, 2]] : [])
            compare(list.currentIndex, 1)  // plain arrows were not taken
            compare(findChild(made.screen, "renamePlaylist").visible, data.editable)
            compare(findChild(made.screen, "deletePlaylist").visible, data.editable)

            const row = list.itemAtIndex(2)
            mouseClick(row, row.width / 3, row.height / 2, Qt.RightButton)
            const menu = findChild(list, "trackMenu")
            tryVerify(() => menu.opened)
            const remove = findChild(menu, "removeFromPlaylist")
            compare(remove.visible, data.editable)
            if (data.editable) {
                remove.triggered()
                compare(made.playlist.edits[3], ["remove", 2, 3])
            }
            menu.close()
        }

        function test_a_row_dragged_within_its_own_playlist_moves_there() {
            const made = make(true)
            const list = made.list
            const start = list.itemAtIndex(0).mapToItem(list, 60, 20)
            const end = list.itemAtIndex(2).mapToItem(list, 60, 20)
            mousePress(list, start.x, start.y)
            for (let step = 1; step <= 6; ++step)
                mouseMove(list, start.x, start.y + (end.y - start.y) * step / 6, -1, Qt.LeftButton)
            mouseRelease(list, end.x, end.y)
            compare(made.playlist.edits, [["move", 0, 1, 2]])
        }

        function test_the_sharing_button_names_what_it_does() {
            const made = make(true)
            const sharing = findChild(made.screen, "playlistSharing")
            compare(sharing.text, "Make Private")
            sharing.clicked()
            compare(made.playlist.edits, [["setPublic", false]])
            made.playlist.isPublic = false
            compare(sharing.text, "Make Public")
            compare(findChild(made.screen, "savingHint").visible, false)
            made.playlist.saving = true
            compare(findChild(made.screen, "savingHint").visible, true)
        }

        function test_add_to_playlist_offers_the_playlists_given_and_a_new_one() {
            const menu = createTemporaryObject(trackMenu, root, { canAddToPlaylist: true })
            const addTo = findChild(menu, "addToPlaylistMenu")
            addTo.playlists = [{ keyId: "user:1", title: "Mix" }, { keyId: "user:2", title: "Road" }]
            menu.show(root.track(7), null, 0)
            tryVerify(() => menu.opened)
            verify(shownItems(menu).indexOf("Add to Playlist") >= 0)
            addTo.open()
            tryVerify(() => addTo.opened)
            compare(shownItems(addTo), ["Mix", "Road", "New Playlist…"])
            addTo.playlists = []
            compare(shownItems(addTo), ["New Playlist…"])
            addTo.close()
            // Signed out: not offered.
            menu.canAddToPlaylist = false
            compare(shownItems(menu).indexOf("Add to Playlist"), -1)
            menu.close()
        }
    }
}
