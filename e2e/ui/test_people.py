"""People and links in one signed-in window: an artist's name in a row opens
their page and Back returns; following shows at once, reaches the service,
lists the person under Following, and a refusal is put back and told; the
People tab of the search opens a person; a link typed into the search field
or given on the command line plays its track; and what was heard is still under Recently played after a
restart."""

import harness as h
from harness import press, wait_for


def playing(title):
    def check():
        np = h.now_playing()
        return np if np and np["status"] == "Playing" and np["title"] == title else None
    return check


class People(h.UiCase):

    @classmethod
    def setUpClass(cls):
        cls.app = h.shared_app()
        cls.s = h.standin()

    def examples(self):
        return self.s.catalogue()["examples"]

    def user(self, user_id):
        return self.s.api(f"/users/{user_id}", self.app.token)

    def open_page_by_link(self, user_id):
        record = self.user(user_id)
        self.app.search_for(record["permalink_url"])
        return record, self.app.person_page(record["username"])

    def test_an_artist_s_name_in_a_row_opens_their_page_and_back_returns(self):
        app = self.app
        app.go_fresh("Stream")
        row = app.list_rows("Stream", minimum=3)[1]
        artist = next(b for name, b in app.row_buttons(row).items()
                      if name not in ("Like", "Repost"))
        name = artist.name
        self.assertTrue(row.name.endswith(", " + name), f"{name!r} is not {row.name!r}'s artist")
        press(artist)
        app.person_page(name)
        for tab in ("Tracks", "Playlists", "Reposts"):
            app.wait("page tab", tab)
        app.list_rows("Tracks", minimum=1)
        # The page is the window's: the sidebar selects nothing, Back returns.
        press(app.button("Back"))
        wait_for(lambda: h.is_selected(h.find(app.wait("list", "Sidebar"), "list item", "Stream")),
                 "the stream again after Back", on_fail=app.log_tail)
        app.wait("label", "Stream")
        # Alt+Right goes to the page again, Alt+Left back. A click on the
        # title first: without a window manager, a click activates the window.
        h.click_at(*h.centre(app.find("label", "Stream", pred=lambda a: h.extents(a).x > 250)))
        h.press_key("Right", modifiers=("Alt_L",))
        app.person_page(name)
        h.press_key("Left", modifiers=("Alt_L",))
        app.wait("label", "Stream", pred=lambda a: h.extents(a).x > 250)

    def test_follow_reaches_the_service_and_a_refusal_is_put_back_and_told(self):
        app, s = self.app, self.s
        user_id = self.examples()["not_followed_user"]
        record, button = self.open_page_by_link(user_id)
        name = record["username"]
        self.assertEqual(button.name, "Follow")

        def write(method):
            return next((e for e in s.requests_since(mark)
                         if e["method"] == method and e["path"] == f"/me/followings/{user_id}"),
                        None)

        mark = s.mark()
        press(button)
        app.wait("push button", "Unfollow", what="the button to show the follow")
        sent = wait_for(lambda: write("PUT"), "the follow to reach the service")
        self.assertLess(sent["status"], 300)
        self.addCleanup(self._unfollow_quietly, user_id)
        followed = [u["id"] for u in s.api("/me/followings", app.token, limit=5)["collection"]]
        self.assertEqual(followed[0], user_id, "the service does not list the follow first")

        # Following lists them first once loaded again.
        app.go("Following")
        app.press_button("Refresh")
        wait_for(lambda: app.list_rows("Following")[0].name == name,
                 f"{name!r} first under Following", on_fail=app.log_tail)
        press(app.list_rows("Following")[0])
        app.person_page(name)

        mark = s.mark()
        press(app.button("Unfollow"))
        app.wait("push button", "Follow", what="the button to show the unfollow")
        self.assertLess(wait_for(lambda: write("DELETE"), "the unfollow")["status"], 300)

        # Refused: shown at once, put back, and told where it was pressed.
        s.add_fault(kind="status", status=403, origin="api", method="PUT",
                    path="/me/followings/*")
        self.addCleanup(s.clear_faults)
        mark = s.mark()
        press(app.button("Follow"))
        alert = wait_for(app.player_alert, "the refusal in the player bar", on_fail=app.log_tail)
        self.assertTrue(alert.name.startswith(f'Couldn\'t follow "{name}"'), alert.name)
        app.wait("push button", "Follow", what="the button to go back to Follow")
        self.assertEqual(write("PUT")["status"], 403)
        self.assertNotIn(user_id, [u["id"] for u in s.api_all("/me/followings", app.token)])

    def _unfollow_quietly(self, user_id):
        try:
            self.s.api_write("DELETE", f"/me/followings/{user_id}", self.app.token)
        except Exception:
            pass

    def test_the_people_tab_finds_a_person_whose_row_opens_their_page(self):
        app = self.app
        record = self.user(self.examples()["user_with_many_tracks"])
        name = record["username"]
        app.search_for(name)
        press(app.wait("page tab", "People"))
        row = wait_for(lambda: next((r for r in app.list_rows("People found") if r.name == name),
                                    None), f"{name!r} among the people found",
                       on_fail=app.log_tail)
        press(row)
        app.person_page(name)
        rows = app.list_rows("Tracks", minimum=3)
        mine = {t["title"] for t in self.s.api(f"/users/{record['id']}/tracks", app.token,
                                               limit=50)["collection"]}
        self.assertTrue(all(any(r.name == f"{t}, {name}" for t in mine) for r in rows),
                        f"the page lists tracks not {name!r}'s: {[r.name for r in rows]}")
        # Their playlists open as playlists.
        press(app.wait("page tab", "Playlists"))
        playlists = self.s.api(f"/users/{record['id']}/playlists_without_albums", app.token,
                               limit=5)["collection"]
        if playlists:
            first = app.list_rows("Playlists")[0]
            title = playlists[0]["title"]
            self.assertTrue(first.name.startswith(title), f"{first.name!r} is not {title!r}")
            press(first)
            app.wait("label", title, what=f"the playlist {title!r}")
            app.list_rows(title, minimum=1)

    def test_a_link_typed_into_the_search_field_plays_its_track(self):
        app, s = self.app, self.s
        link = self.examples()["links"]["track"]
        track = s.api("/resolve", app.token, url=link)
        mark = s.mark()
        app.search_for(link)
        wait_for(playing(track["title"]), f"{track['title']!r} to play from its link",
                 on_fail=app.log_tail)
        self.assertFalse(any(e["path"].startswith("/search") for e in s.requests_since(mark)),
                         "the link was searched for")
        app.go("Queue")
        self.assertEqual([r.name for r in app.list_rows("Queue")],
                         [f"{track['title']}, {track['user']['username']}"])

    def test_a_link_on_the_command_line_goes_to_the_running_window_and_starts_there(self):
        app, s = self.app, self.s
        link = self.examples()["links"]["track_at_time"]  # "#t=1:23"
        track = s.api("/resolve", app.token, url=link)
        pid = app.proc.pid
        again = app.launch_again(link)
        self.assertEqual(again.returncode, 0, f"the second launch failed: {again.stderr[-500:]}")
        self.assertIn("handed it 1 link(s) to open", again.stderr)
        np = wait_for(playing(track["title"]), f"{track['title']!r} to play from the command line",
                      on_fail=app.log_tail)
        self.assertGreaterEqual(np["position"], 80.0, "the link's #t=1:23 was not where it started")
        self.assertTrue(app.alive())
        self.assertEqual(app.acc.get_process_id(), pid, "a new process took the link")

    def test_a_link_of_another_site_is_told_in_one_line(self):
        app = self.app
        app.search_for("https://example.org/some/page")
        alert = wait_for(app.player_alert, "the player bar's message", on_fail=app.log_tail)
        self.assertEqual(alert.name, "Tolvena opens SoundCloud links only, not links to "
                                     "example.org.")


class RecentlyPlayed(h.UiCase):

    def test_a_track_heard_to_its_end_is_listed_after_a_restart(self):
        app = h.signed_in_app("history").start()
        self.addCleanup(app.stop)
        app.go("Recently played")
        app.wait("label", "Tracks you listen to for 30 seconds or more show here.")
        app.go("Stream")
        rows = app.list_rows("Stream", minimum=3)
        # A row that plays whole, heard to its end by a seek close to it.
        name = next(r.name for r in rows[:3]
                    if not any(c.name.startswith(("DRM", "Not available", "Preview"))
                               for c in h.find_all(r, "label")))
        press(app.find_row("Stream", name))
        wait_for(lambda: (lambda np: np and np["status"] == "Playing" and
                          f"{np['title']}, {np['artist']}" == name)(h.now_playing()),
                 f"{name!r} to play", on_fail=app.log_tail)
        length = int(wait_for(lambda: h.mpris("metadata", "mpris:length"),
                              "the track's length over MPRIS", on_fail=app.log_tail)) / 1e6
        h.mpris("position", f"{length - 1.5:.1f}", check=True)
        wait_for(lambda: (lambda np: np and f"{np['title']}, {np['artist']}" != name)(
            h.now_playing()), f"{name!r} to end", timeout=20, on_fail=app.log_tail)
        app.go("Recently played")
        wait_for(lambda: app.list_rows("Recently played")[0].name == name,
                 f"{name!r} first under Recently played", on_fail=app.log_tail)
        history = app.profile / "data" / "tolvena" / "history.json"
        wait_for(history.exists, "history.json to be written")

        app.stop()
        app.start()
        app.go("Recently played")
        rows = app.list_rows("Recently played")
        self.assertEqual(rows[0].name, name)
        # A row plays the list from there, as every list does.
        press(rows[0])
        wait_for(lambda: (lambda np: np and f"{np['title']}, {np['artist']}" == name)(
            h.now_playing()), f"{name!r} to play from Recently played", on_fail=app.log_tail)
        # Clearing empties it.
        press(app.button("Clear history"))
        app.wait("label", "Tracks you listen to for 30 seconds or more show here.")
