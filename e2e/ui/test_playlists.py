"""The person's own playlists in one signed-in window: "New Playlist…" in the
sidebar makes one that shows at once and opens; "Add to Playlist" from a
stream row and from a search result, and a row dragged onto a sidebar
playlist, add to it, asking first about a track it holds already; in the
playlist, Alt+Up and Alt+Down move rows (quickly too: the service ends with
the order shown), Delete removes, Rename… and Make Private reach the
service, Delete Playlist… asks first and the window leaves it; a refused
write is put back and told; someone else's playlist takes no edits."""

import json
import re
import time
import urllib.parse

import harness as h
from harness import press, wait_for


def title_of(row_name):
    """A track row is named "title, artist"."""
    return row_name.rsplit(", ", 1)[0]


class Playlists(h.UiCase):

    # The playlists the scenarios edit, made through the service before the
    # window loads its library: name -> how many of the addable tracks. The
    # library lists the newest first: the drop target comes last, so that it
    # is in sight in the sidebar.
    MADE = {"Reordered": 6, "Before": 2, "Refused": 3, "Added here": 0, "Dropped here": 0}

    @classmethod
    def setUpClass(cls):
        cls.app = h.shared_app()
        cls.s = h.standin()
        # Quitting while the first loads are on their way is not what this
        # module is about: the window settles before it restarts.
        cls.app.list_rows("Stream", minimum=3, timeout=30)
        addable = cls.s.catalogue()["examples"]["addable_tracks"]
        assert len(addable) >= 6, "the catalogue offers too few addable tracks"
        cls.made = {name: cls.make_playlist(name, addable[:count])
                    for name, count in cls.MADE.items()}
        h.restart_shared_app()
        sidebar = cls.app.wait("list", "Sidebar", timeout=30)
        for name in cls.MADE:
            wait_for(lambda: h.find(sidebar, "list item", name), f"{name!r} in the sidebar",
                     timeout=30, on_fail=cls.app.log_tail)
        cls.app.list_rows("Stream", minimum=3, timeout=30)

    @classmethod
    def tearDownClass(cls):
        for playlist_id in getattr(cls, "made", {}).values():
            try:
                cls.s.api_write("DELETE", f"/playlists/{playlist_id}", cls.app.token)
            except Exception:
                pass
        # Deleted behind the window's back, and edited through it: the
        # scenarios after these start from a window that reads the library
        # and its playlists as the service now holds them.
        h.restart_shared_app()

    # ---- what the service holds

    def examples(self):
        return self.s.catalogue()["examples"]

    def held(self, playlist_id):
        """The stand-in's own record: title, sharing, track_ids."""
        return self.s.admin("GET", f"/catalogue/playlists/{playlist_id}")

    def writes(self, mark, method, path):
        return [e for e in self.s.requests_since(mark)
                if e["method"] == method and e["path"] == path]

    @classmethod
    def make_playlist(cls, title, track_ids):
        """A playlist of the person's made through the service, behind the
        window's back: the window lists it once it loads its library."""
        s = cls.s
        url = (s.env["TOLVENA_API_BASE"] + "/playlists?" +
               urllib.parse.urlencode({"client_id": s.client_id()}))
        made = s._request(url, "POST", {"playlist": {"title": title, "sharing": "public",
                                                     "tracks": track_ids}},
                          headers={"Authorization": "OAuth " + cls.app.token,
                                   "Content-Type": "application/json"})
        return made["id"]

    def _delete_quietly(self, playlist_id):
        try:
            self.s.api_write("DELETE", f"/playlists/{playlist_id}", self.app.token)
        except Exception:
            pass

    def titles_of(self, track_ids):
        full = self.s.tracks_by_id(track_ids, self.app.token)
        return [full[i]["title"] for i in track_ids]

    # ---- the window

    def open_playlist(self, title, minimum=1):
        self.app.go_fresh(title)
        return self.app.list_rows(title, minimum=minimum)

    def shown_titles(self, title, count):
        return [title_of(r.name) for r in self.app.list_rows(title, minimum=count)[:count]]

    def row_menu(self, row):
        h.click_at(*h.centre(row), button=3)
        return self.app.wait("menu item", "Add to Playlist", what="the row's menu")

    def add_from_menu(self, row, playlist_title):
        press(self.row_menu(row))
        press(self.app.wait("menu item", playlist_title, what="the Add to Playlist submenu"))

    def focus_list(self, title, index=0):
        lst = self.app.find("list", title)
        lst.queryComponent().grabFocus()
        wait_for(lambda: h.is_focused(self.app.find("list", title)), f"{title!r} to take the keys")
        for _ in range(index):
            h.press_key("Down")

    def notice(self, starts):
        return wait_for(lambda: (lambda a: a if a and a.name.startswith(starts) else None)(
            self.app.player_alert()), f"the line {starts!r}…", on_fail=self.app.log_tail)

    def stream_tracks(self):
        return [it["track"] for it in self.s.api("/stream", self.app.token, limit=50)["collection"]
                if it.get("track")]

    # ---- scenarios

    def test_a_new_playlist_from_the_sidebar_shows_at_once_and_opens(self):
        app, s = self.app, self.s
        title = f"Night drive {int(time.time())}"
        mark = s.mark()
        press(app.button("New Playlist…"))
        dialog = app.wait("dialog", "New Playlist")
        # Without a visible character, Create does nothing.
        press(app.wait("push button", "Create", within=dialog))
        field = app.wait("text", "Title", within=dialog)
        h.click_at(*h.centre(field))
        h.type_text("   ")
        h.press_key("Return")
        time.sleep(0.5)
        app.wait("dialog", "New Playlist")
        self.assertEqual(self.writes(mark, "POST", "/playlists"), [])
        h.type_text(title)
        press(app.wait("radio button", "Private", within=dialog))
        press(app.find("push button", "Create"))
        app.wait("list item", title, what="the new playlist in the sidebar")
        # Opened once the service made it, and private as asked. (Qt exposes
        # a heading as a label.)
        app.wait("label", title, pred=lambda a: h.extents(a).x > 250, timeout=20,
                 what="the new playlist's screen")
        posted = wait_for(lambda: self.writes(mark, "POST", "/playlists"), "the create")
        self.assertEqual(len(posted), 1, "one create for one press")
        body = posted[0]["body"]
        body = json.loads(body) if isinstance(body, str) else body
        self.assertEqual(body["playlist"]["title"], title)
        self.assertEqual(body["playlist"]["sharing"], "private")
        made = [p for p in s.api_all("/me/library/all", app.token)
                if p.get("playlist") and p["playlist"]["title"] == title]
        self.assertEqual(len(made), 1)
        self.addCleanup(self._delete_quietly, made[0]["playlist"]["id"])
        sidebar = app.wait("list", "Sidebar")
        wait_for(lambda: h.is_selected(h.find(sidebar, "list item", title)),
                 "the new playlist selected in the sidebar", on_fail=app.log_tail)
        app.wait("label", "Private · 0 tracks")

    def test_add_to_playlist_from_rows_and_the_duplicate_question(self):
        app, s = self.app, self.s
        target = self.made["Added here"]
        app.go_fresh("Stream")
        rows = app.list_rows("Stream", minimum=3)
        stream = self.stream_tracks()
        row, track = rows[1], stream[1]
        self.assertEqual(title_of(rows[1].name), track["title"])

        self.add_from_menu(row, "Added here")
        self.notice(f'Added "{track["title"]}" to "Added here".')
        wait_for(lambda: self.held(target)["track_ids"] == [track["id"]],
                 "the track in the playlist at the service")

        # Again: the window asks first. Don't Add leaves it; Add Anyway adds.
        self.add_from_menu(app.list_rows("Stream", minimum=3)[1], "Added here")
        question = app.wait("dialog", f'"{track["title"]}" is already in "Added here".')
        mark = s.mark()
        press(app.wait("push button", "Don't Add", within=question))
        app.wait_gone("dialog", question.name)
        time.sleep(1)
        self.assertEqual(self.held(target)["track_ids"], [track["id"]])
        self.assertEqual(self.writes(mark, "PUT", f"/playlists/{target}"), [])
        self.add_from_menu(app.list_rows("Stream", minimum=3)[1], "Added here")
        question = app.wait("dialog", f'"{track["title"]}" is already in "Added here".')
        press(app.wait("push button", "Add Anyway", within=question))
        wait_for(lambda: self.held(target)["track_ids"] == [track["id"], track["id"]],
                 "the track twice at the service")

        # From a search result.
        other = next(t for t in self.examples()["addable_tracks"] if t != track["id"])
        record = s.api(f"/tracks/{other}", app.token)
        word = max(re.findall(r"[A-Za-z]{4,}", record["title"]), key=len)
        app.search_for(word)
        found = wait_for(lambda: next((r for r in app.list_rows("Search results")
                                       if title_of(r.name) == record["title"]), None),
                         f"{record['title']!r} among the results", on_fail=app.log_tail)
        self.add_from_menu(found, "Added here")
        wait_for(lambda: self.held(target)["track_ids"] == [track["id"], track["id"], other],
                 "the search result at the end of the playlist")

    def test_a_row_dragged_onto_a_sidebar_playlist_is_added_there_only(self):
        app, s = self.app, self.s
        target = self.made["Dropped here"]
        app.go_fresh("Stream")
        rows = app.list_rows("Stream", minimum=3)
        track = self.stream_tracks()[2]
        sidebar = app.wait("list", "Sidebar")
        own = wait_for(lambda: h.find(sidebar, "list item", "Dropped here"), "the own playlist")
        box, at = h.extents(sidebar), h.extents(own)
        self.assertLess(at.y + at.height, box.y + box.height, "the drop target is out of sight")
        # Onto a playlist that is not the person's (a system one): refused.
        others = [r for r in h.find_all(sidebar, "list item")
                  if r.name not in ("Stream", "Search", "Likes", "Following", "Recently played",
                                    "Queue", "Dropped here")]
        mark = s.mark()
        x0, y0 = h.centre(rows[2])
        if others:
            h.drag(x0, y0, *h.centre(others[0]), steps=12)
            time.sleep(1)
            self.assertEqual([e for e in s.requests_since(mark) if e["method"] in ("PUT", "POST")],
                             [], "a drop on someone else's playlist wrote")
        x0, y0 = h.centre(app.list_rows("Stream", minimum=3)[2])
        h.drag(x0, y0, *h.centre(own), steps=12)
        wait_for(lambda: self.held(target)["track_ids"] == [track["id"]],
                 "the dropped track at the service", on_fail=app.log_tail)
        self.assertFalse(h.is_selected(own), "a drop is no click on the playlist")

    def test_keys_reorder_and_remove_and_the_service_ends_with_the_order_shown(self):
        app, s = self.app, self.s
        target = self.made["Reordered"]
        ids = self.held(target)["track_ids"]
        titles = self.titles_of(ids)
        self.open_playlist("Reordered", minimum=6)
        self.assertEqual(self.shown_titles("Reordered", 6), titles)

        # Alt+Down on the first row: it moves, and the keyboard goes along.
        self.focus_list("Reordered")
        h.press_key("Down", modifiers=("Alt_L",))
        expect = [ids[1], ids[0]] + ids[2:]
        wait_for(lambda: self.held(target)["track_ids"] == expect, "the move at the service",
                 on_fail=app.log_tail)
        h.press_key("Down", modifiers=("Alt_L",))
        expect = [ids[1], ids[2], ids[0]] + ids[3:]
        wait_for(lambda: self.held(target)["track_ids"] == expect,
                 "the second move (the keyboard followed the row)", on_fail=app.log_tail)
        h.press_key("Up", modifiers=("Alt_L",))
        expect = [ids[1], ids[0], ids[2]] + ids[3:]
        wait_for(lambda: self.held(target)["track_ids"] == expect, "Alt+Up at the service")

        # Quickly: four moves before any write is answered; nothing is lost.
        for _ in range(4):
            h.press_key("Down", modifiers=("Alt_L",))
        expect = [ids[1], ids[2], ids[3], ids[4], ids[5], ids[0]]
        wait_for(lambda: self.held(target)["track_ids"] == expect,
                 "the quick moves at the service", on_fail=app.log_tail)
        wait_for(lambda: self.shown_titles("Reordered", 6) == self.titles_of(expect),
                 "the window to show the order the service holds")

        # Delete on the keyboard's row (now the last).
        h.press_key("Delete")
        expect = expect[:5]
        wait_for(lambda: self.held(target)["track_ids"] == expect, "the removal at the service")
        wait_for(lambda: self.shown_titles("Reordered", 5) == self.titles_of(expect),
                 "the row to leave the window")
        app.wait("label", "Public · 5 tracks")

        # Remove from Playlist in a row's menu.
        row = app.list_rows("Reordered", minimum=5)[0]
        h.click_at(*h.centre(row), button=3)
        press(app.wait("menu item", "Remove from Playlist"))
        expect = expect[1:]
        wait_for(lambda: self.held(target)["track_ids"] == expect, "the menu's removal")

    def test_rename_make_private_and_delete_reach_the_service(self):
        app, s = self.app, self.s
        target = self.made["Before"]
        self.open_playlist("Before", minimum=2)

        press(app.button("Rename…"))
        dialog = app.wait("dialog", "Rename Playlist")
        field = app.wait("text", "Title", within=dialog)
        h.click_at(*h.centre(field))
        h.press_key("a", modifiers=("Control_L",))
        h.type_text("After")
        h.press_key("Return")
        wait_for(lambda: self.held(target)["title"] == "After", "the rename at the service")
        app.wait("list item", "After", what="the sidebar to show the new title")

        press(app.button("Make Private"))
        wait_for(lambda: self.held(target)["sharing"] == "private", "private at the service")
        app.button("Make Public")
        app.wait("label", "Private · 2 tracks")

        mark = s.mark()
        press(app.button("Delete Playlist…"))
        confirm = app.wait("dialog", "Delete “After”?")
        app.wait("label", "This can't be undone.", within=confirm)
        press(app.wait("push button", "Cancel", within=confirm))
        app.wait_gone("dialog", "Delete “After”?")
        time.sleep(0.5)
        self.assertEqual(self.writes(mark, "DELETE", f"/playlists/{target}"), [])
        press(app.button("Delete Playlist…"))
        confirm = app.wait("dialog", "Delete “After”?")
        press(app.wait("push button", "Delete", within=confirm))
        app.wait_gone("list item", "After", what="the playlist to leave the sidebar")
        wait_for(lambda: self.writes(mark, "DELETE", f"/playlists/{target}"), "the delete")
        # The window left it for the screen before.
        sidebar = app.wait("list", "Sidebar")
        wait_for(lambda: any(h.is_selected(r) for r in h.find_all(sidebar, "list item")),
                 "a sidebar section selected again", on_fail=app.log_tail)

    def test_a_refused_write_is_put_back_and_told(self):
        app, s = self.app, self.s
        target = self.made["Refused"]
        ids = self.held(target)["track_ids"]
        titles = self.titles_of(ids)
        self.open_playlist("Refused", minimum=3)
        s.add_fault(kind="status", status=403, origin="api", method="PUT", path="/playlists/*")
        self.addCleanup(s.clear_faults)
        mark = s.mark()
        self.focus_list("Refused")
        h.press_key("Down", modifiers=("Alt_L",))
        self.notice('Couldn\'t change "Refused"')
        self.assertEqual(self.writes(mark, "PUT", f"/playlists/{target}")[0]["status"], 403)
        wait_for(lambda: self.shown_titles("Refused", 3) == titles, "the list to go back")
        self.assertEqual(self.held(target)["track_ids"], ids)

    def test_someone_elses_playlist_takes_no_edits(self):
        app, s = self.app, self.s
        others = self.examples()["others_playlist"]
        record = s.api(f"/playlists/{others}", app.token)
        before = self.held(others)["track_ids"]
        app.search_for(record["permalink_url"])
        rows = app.list_rows(record["title"], minimum=2)
        for name in ("Rename…", "Make Private", "Make Public", "Delete Playlist…"):
            self.assertIsNone(app.find("push button", name), f"{name!r} on someone else's")
        h.click_at(*h.centre(rows[0]), button=3)
        app.wait("menu item", "Add to Playlist", what="the row's menu")
        self.assertIsNone(app.find("menu item", "Remove from Playlist"))
        h.press_key("Escape")
        mark = s.mark()
        self.focus_list(record["title"])
        h.press_key("Delete")
        h.press_key("Down", modifiers=("Alt_L",))
        time.sleep(1)
        self.assertEqual([e for e in s.requests_since(mark) if e["method"] == "PUT"], [])
        self.assertEqual(self.held(others)["track_ids"], before)
        self.assertEqual(len(app.list_rows(record["title"], minimum=2)), len(rows))
