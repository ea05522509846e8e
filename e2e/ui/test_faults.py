"""The service misbehaving while the window runs: the window says so, keeps
answering, and works again once the fault is gone."""

import re
import time

import harness as h
from harness import press, wait_for


class Faults(h.UiCase):

    @classmethod
    def setUpClass(cls):
        cls.s = h.standin()

    def setUp(self):
        self.app = h.shared_app()
        self.addCleanup(self.s.clear_faults)

    def assert_responsive(self):
        """Input still takes effect: the sidebar follows two presses."""
        for entry in ("Queue", "Stream"):
            self.app.go(entry)

    def refresh_stream(self):
        self.app.go("Stream")
        press(self.app.button("Refresh"))

    def test_failing_stream_loads_show_the_banner_and_recover(self):
        app, s = self.app, self.s
        # Each says what happened in the person's terms, never the log's.
        cases = [
            ("429 storm", dict(kind="status", status=429, path=""),
             "SoundCloud is getting too many requests; try again in a moment"),
            ("500", dict(kind="status", status=500, path="/stream"),
             "SoundCloud ran into a problem; try again in a moment"),
            ("dropped connections", dict(kind="drop", path="/stream"),
             "Can't reach SoundCloud; check the internet connection"),
            ("malformed answers", dict(kind="malformed", path="/stream"),
             "SoundCloud sent an answer Tolvena can't read"),
        ]
        app.go("Stream")
        app.list_rows("Stream", minimum=5)
        for label, rule, says in cases:
            with self.subTest(fault=label):
                self.assertIsNone(self.app.list_alert(), "a banner shows before the fault")
                mark = s.mark()
                s.add_fault(origin="api", **rule)
                self.refresh_stream()
                alert = wait_for(self.app.list_alert, f"the error banner under a {label}",
                                 on_fail=app.log_tail)
                self.assertEqual(alert.name, says)
                wait_for(lambda: any(e["fault"] for e in s.requests_since(mark)),
                         f"a request to meet the {label} (the banner says {alert.name!r})",
                         on_fail=lambda: f"; requests: {[(e['path'], e['status']) for e in s.requests_since(mark, origin='')]}")
                self.assert_responsive()
                self.assertIsNotNone(self.app.list_alert(), "the banner went away with the fault still on")

                s.clear_faults()
                self.refresh_stream()
                wait_for(lambda: self.app.list_alert() is None,
                         f"the banner to go once the {label} ended", on_fail=app.log_tail)
                self.assertGreaterEqual(len(app.list_rows("Stream", minimum=5)), 5)

    def test_slow_answers_show_loading_while_the_window_stays_usable(self):
        app, s = self.app, self.s
        s.add_fault(kind="delay", delay_ms=4000, origin="api", path="/stream")
        mark = s.mark()
        self.refresh_stream()
        app.wait(name="Loading", what="the loading indicator while the stream is slow")
        self.assertIsNone(app.find("push button", "Refresh"),
                          "Refresh stays offered during the load")
        self.assert_responsive()
        wait_for(lambda: any(e["path"] == "/stream" and e["fault"]
                             for e in s.requests_since(mark)), "the slow stream request")
        app.wait("push button", "Refresh", timeout=20, what="the load to end")
        self.assertIsNone(self.app.list_alert(), "a slow answer was reported as an error")
        self.assertGreaterEqual(len(app.list_rows("Stream", minimum=5)), 5)

    def test_a_like_or_repost_the_service_refuses_turns_back_off_and_says_so_here(self):
        app, s = self.app, self.s
        cases = [
            ("Like", "/users/*/track_likes/*", "like",
             lambda: [it["track"]["id"] for it in
                      s.api_all(f"/users/{app.user_id}/likes", app.token) if it.get("track")]),
            ("Repost", "/me/track_reposts/*", "repost",
             lambda: [it["track"]["id"] for it in
                      s.api_all(f"/stream/users/{app.user_id}/reposts", app.token)
                      if it.get("track")]),
        ]
        app.go("Stream")
        for button, path, verb, held in cases:
            with self.subTest(button=button):
                row = next(r for r in app.list_rows("Stream", minimum=5)
                           if not h.is_checked(app.row_buttons(r)[button]))
                name = row.name
                s.add_fault(kind="status", status=500, origin="api", method="PUT", path=path)
                mark = s.mark()
                press(app.row_buttons(row)[button])
                refused = wait_for(lambda: next((e for e in s.requests_since(mark)
                                                 if e["method"] == "PUT" and e["status"] == 500),
                                                None), f"the refused {verb}")
                wait_for(lambda: not h.is_checked(
                    app.row_buttons(app.find_row("Stream", name))[button]),
                    f"the {button} button to turn back off", on_fail=app.log_tail)
                track_id = int(re.search(r"(\d+)$", refused["path"]).group(1))
                title = s.api(f"/tracks/{track_id}", app.token)["title"]
                self.assertTrue(name.startswith(title + ", "))
                # Told on this screen, by the track's title, in plain words.
                alert = wait_for(lambda: next((a for a in [self.app.player_alert()] if a and
                                               a.name.startswith(f"Couldn't {verb} ")), None),
                                 "the refusal's message", on_fail=app.log_tail)
                self.assertEqual(alert.name, f'Couldn\'t {verb} "{title}": '
                                             "SoundCloud ran into a problem; try again in a moment")
                self.assertIsNone(self.app.list_alert(), "the list's banner took the refusal")
                self.assertNotIn(track_id, held())
                s.clear_faults()
        # The likes screen keeps its banner for its own loads.
        app.go("Likes")
        self.assertIsNone(self.app.list_alert(), "the likes screen shows a refusal from elsewhere")

    def test_a_stream_address_that_expired_is_renewed_where_playback_was(self):
        app, s = self.app, self.s
        # A whole-file stream: a seek asks the media server again, with the
        # address it was given when playback started.
        example = s.catalogue()["examples"]["progressive_mp3"]
        title = s.api(f"/tracks/{example}", app.token)["title"]
        s.admin("PUT", "/knobs", {"stream_url_ttl_s": 2})
        self.addCleanup(lambda: s.admin("PUT", "/knobs", {"stream_url_ttl_s": 300}))
        app.go("Search")
        field = app.wait("text", "Search SoundCloud")
        h.click_at(*h.centre(field))
        wait_for(lambda: h.is_focused(app.find("text", "Search SoundCloud")),
                 "the search field to take the keyboard")
        h.press_key("a", modifiers=("Control_L",))  # replaces an earlier query
        h.type_text(re.findall(r"[A-Za-z]{4,}", title)[0])
        h.press_key("Return")
        row = wait_for(lambda: next((r for r in app.list_rows("Search results", minimum=1)
                                     if r.name.startswith(title + ", ")), None),
                       f"{title!r} among the results", on_fail=app.log_tail)

        def playing_at(least):
            np = h.now_playing()
            return (np and np["status"] == "Playing" and np["position"] >= least
                    and np["title"] == title)

        press(row)
        wait_for(lambda: playing_at(0.5), f"{title!r} to play", on_fail=app.log_tail)
        time.sleep(3)  # its address has expired by now
        mark = s.mark()
        h.mpris("position", "10", check=True)
        wait_for(lambda: any(e["status"] == 403 for e in s.requests_since(mark, origin="media")),
                 "the media server to refuse the expired address", on_fail=app.log_tail)
        wait_for(lambda: playing_at(10.5), "playback to go on from 10 s with a fresh address",
                 on_fail=app.log_tail)
        self.assertIsNone(self.app.player_alert(), "the renewal was shown as an error")

    def test_media_that_breaks_off_shows_the_player_error_and_plays_once_mended(self):
        app, s = self.app, self.s
        app.go("Stream")
        rows = app.list_rows("Stream", minimum=5)
        name = rows[0].name
        s.add_fault(kind="drop", origin="media")
        press(rows[0])
        alert = wait_for(self.app.player_alert, "the player's error banner", on_fail=app.log_tail)
        self.assertTrue(alert.name.strip())
        self.assert_responsive()

        s.clear_faults()
        press(app.find_row("Stream", name))

        def playing():
            np = h.now_playing()
            return np and np["status"] == "Playing" and f"{np['title']}, {np['artist']}" == name

        wait_for(playing, f"{name!r} to play once the media is whole", on_fail=app.log_tail)
