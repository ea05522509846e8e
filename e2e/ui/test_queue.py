"""Steering the queue in one signed-in window, through AT-SPI and the
desktop's media controls (playerctl): shuffle and back, repeat one, play
next and add to queue from a row, a dragged row, clear and undo, and
autoplay going on with related tracks when the queue runs out, and a whole
playlist queued from the sidebar."""

import harness as h
from harness import press, wait_for


def now_playing_name():
    np = h.now_playing()
    return f"{np['title']}, {np['artist']}" if np else None


class Queue(h.UiCase):

    @classmethod
    def setUpClass(cls):
        cls.app = h.shared_app()
        cls.s = h.standin()

    def setUp(self):
        # Each scenario starts from known modes.
        h.mpris("shuffle", "Off")
        h.mpris("loop", "None")

    def play_row(self, list_name, index):
        app = self.app
        rows = app.list_rows(list_name, minimum=index + 1)
        name = rows[index].name
        press(rows[index])
        wait_for(lambda: now_playing_name() == name and h.now_playing()["status"] == "Playing",
                 f"{name!r} to play", on_fail=app.log_tail)
        return name

    def queue_names(self, minimum=1):
        return [r.name for r in self.app.list_rows("Queue", minimum=minimum)]

    def headings(self):
        """The queue's section headings, top to bottom: labels of the list
        itself, not of its rows."""
        lst = self.app.find("list", "Queue")
        if lst is None:
            return []
        found = [a for a in h.find_all(lst, "label") if h.role(a.parent) == "list"]
        return [a.name for a in sorted(found, key=lambda a: h.extents(a).y)]

    def test_shuffle_keeps_the_track_playing_and_off_brings_the_order_back(self):
        app = self.app
        app.go("Likes")
        likes = [r.name for r in app.list_rows("Likes", minimum=8)]
        name = self.play_row("Likes", 2)
        app.go("Queue")
        before = self.queue_names(minimum=6)
        shuffle = app.button("Shuffle")
        self.assertFalse(h.is_checked(shuffle))
        press(shuffle)
        wait_for(lambda: h.is_checked(app.button("Shuffle")), "the Shuffle button to show on")
        self.assertEqual(h.mpris("shuffle"), "On")
        wait_for(lambda: self.queue_names(minimum=6)[0] == name,
                 "the playing track to lead the shuffled queue", on_fail=app.log_tail)
        shuffled = self.queue_names(minimum=6)
        self.assertNotEqual(shuffled[1:], [n for n in before if n != name][:len(shuffled) - 1])
        self.assertEqual(now_playing_name(), name, "shuffling changed the track")
        self.assertEqual(h.now_playing()["status"], "Playing")
        # The desktop turns it off: the window follows, the order comes back.
        h.mpris("shuffle", "Off", check=True)
        wait_for(lambda: not h.is_checked(app.button("Shuffle")),
                 "the Shuffle button to follow the desktop")
        wait_for(lambda: self.queue_names(minimum=6)[:6] == before[:6],
                 "the queue in the likes' order again", on_fail=app.log_tail)
        self.assertEqual(before[:3], likes[:3])

    def test_repeat_one_starts_the_track_again_at_its_end(self):
        app = self.app
        app.go("Stream")
        name = self.play_row("Stream", 1)
        h.mpris("loop", "Track", check=True)
        repeat = wait_for(lambda: (lambda b: b if b.get_description() == "Repeat one track"
                                   else None)(app.button("Repeat")),
                          "the Repeat button to say it repeats the track")
        self.assertTrue(h.is_checked(repeat))
        length = int(wait_for(lambda: h.mpris("metadata", "mpris:length"),
                              "the track's length over MPRIS")) / 1e6
        h.mpris("position", f"{length - 1.5:.1f}", check=True)
        wait_for(lambda: (lambda np: np and now_playing_name() == name and
                          np["status"] == "Playing" and np["position"] < length - 3)(
                              h.now_playing()),
                 f"{name!r} to start again", timeout=20, on_fail=app.log_tail)
        # Pressed, Repeat goes round to off; the desktop sees it.
        press(app.button("Repeat"))
        wait_for(lambda: app.button("Repeat").get_description() == "Repeat off",
                 "repeat to go off")
        self.assertEqual(h.mpris("loop"), "None")

    def test_play_next_and_add_to_queue_put_rows_where_asked(self):
        app, s = self.app, self.s
        app.go("Stream")
        names = [r.name for r in app.list_rows("Stream", minimum=8)]
        stream_ids = [it["track"]["id"] for it in
                      s.api("/stream", app.token, limit=50)["collection"] if it.get("track")]
        self.play_row("Stream", 0)  # the queue: the stream from its first row
        # "Play next" from a row's menu: right after the playing track.
        h.click_at(*h.centre(app.find_row("Stream", names[6])), button=3)
        press(app.wait("menu item", "Play next", what="the row's menu"))
        # Shift+Return on the keyboard's row: after the last the person queued.
        app.find("list", "Stream").queryComponent().grabFocus()
        for _ in range(3):
            h.press_key("Down")
        h.press_key("Return", modifiers=("Shift_L",))
        app.go("Queue")
        wait_for(lambda: self.queue_names(minimum=3)[:3] == [names[0], names[6], names[1]],
                 "the track put next right after the playing one", on_fail=app.log_tail)
        self.assertEqual(self.headings()[:2], ["Now playing", "Next up"])
        saved = wait_for(lambda: (lambda st: st if st and st["queue_ids"][-1] == stream_ids[3]
                                  else None)(h.read_state(app)),
                         "the added track at the end of the saved queue", on_fail=app.log_tail)
        self.assertEqual(saved["queue_ids"][1], stream_ids[6])
        self.assertEqual(now_playing_name(), names[0], "queueing changed what plays")

    def test_a_dragged_row_moves_and_clear_can_be_undone(self):
        app = self.app
        app.go("Stream")
        self.play_row("Stream", 0)
        app.go("Queue")
        rows = app.list_rows("Queue", minimum=6)
        before = [r.name for r in rows]
        x0, y0 = h.centre(rows[4])
        x1, y1 = h.centre(rows[1])
        h.drag(x0, y0, x1, y1)
        wait_for(lambda: self.queue_names(minimum=6)[1] == before[4],
                 "the dragged row where it was let go", on_fail=app.log_tail)
        after = self.queue_names(minimum=6)
        self.assertEqual(after[:6], [before[0], before[4], before[1], before[2], before[3],
                                     before[5]])
        self.assertEqual(now_playing_name(), before[0], "a drag is no click")

        press(app.button("Clear queue"))
        wait_for(lambda: len(app.list_rows("Queue")) == 1, "only the playing track to stay")
        press(app.wait("push button", "Undo", what="the offer to undo"))
        wait_for(lambda: self.queue_names(minimum=6)[:6] == after[:6],
                 "the queue back as it was", on_fail=app.log_tail)
        app.wait_gone("push button", "Undo", what="the offer to go")

    def test_autoplay_goes_on_with_related_tracks_after_the_last(self):
        app, s = self.app, self.s
        seed = s.catalogue()["examples"]["with_related"]
        record = s.api(f"/tracks/{seed}", app.token)
        # A queue of that one track: search for it, play it, clear the rest.
        app.go("Search")
        field = app.wait("text", "Search SoundCloud")
        h.click_at(*h.centre(field))
        wait_for(lambda: h.is_focused(app.find("text", "Search SoundCloud")),
                 "the search field to take the keyboard")
        h.press_key("a", modifiers=("Control_L",))
        h.type_text(record["title"])
        h.press_key("Return")
        name = f"{record['title']}, {record['user']['username']}"
        row = app.find_row("Search results", name, timeout=20)
        press(row)
        wait_for(lambda: now_playing_name() == name, f"{name!r} to play", on_fail=app.log_tail)
        app.go("Queue")
        if len(app.list_rows("Queue")) > 1:
            press(app.button("Clear queue"))
            wait_for(lambda: len(app.list_rows("Queue")) == 1, "only the playing track")
        autoplay = app.find(name="Autoplay", pred=lambda a: h.role(a) not in ("label", "heading"))
        self.assertIsNotNone(autoplay, "no Autoplay switch on the queue screen")
        self.assertTrue(h.is_checked(autoplay), "autoplay is off")
        mark = s.mark()
        length = int(wait_for(lambda: h.mpris("metadata", "mpris:length"),
                              "the track's length over MPRIS")) / 1e6
        h.mpris("position", f"{length - 2.5:.1f}", check=True)
        wait_for(lambda: (lambda np: np and np["status"] == "Playing" and
                          now_playing_name() != name)(h.now_playing()),
                 "a related track to play after the last one", timeout=25, on_fail=app.log_tail)
        self.assertTrue(any(e["path"] == f"/tracks/{seed}/related" for e in s.requests_since(mark)))
        wait_for(lambda: "Autoplay" in self.headings(), "the Autoplay heading in the queue",
                 on_fail=app.log_tail)
        self.assertIsNone(app.player_alert(), "autoplay showed an error")

    def test_a_playlist_from_the_sidebar_goes_to_the_end_of_the_queue(self):
        app, s = self.app, self.s
        app.go("Stream")
        self.play_row("Stream", 0)
        playlists = [it["playlist"] for it in s.api_all("/me/library/all", app.token)
                     if it.get("playlist")]
        for p in playlists:
            tracks = s.playlist_tracks(p["id"], app.token)
            if 3 <= len(tracks) <= 60 and all(t is not None for t in tracks):
                break
        else:
            self.fail("no playlist in the library has a few known tracks")
        row = next(r for r in app.sidebar_rows() if r.name == p["title"])
        h.click_at(*h.centre(row), button=3)
        press(app.wait("menu item", "Add to queue", what="the playlist's menu"))
        ids = [t["id"] for t in tracks]
        saved = wait_for(lambda: (lambda st: st if st and st["queue_ids"][-len(ids):] == ids
                                  else None)(h.read_state(app)),
                         "the playlist's tracks at the end of the saved queue",
                         on_fail=app.log_tail)
        self.assertGreater(len(saved["queue_ids"]), len(ids))
        self.assertEqual(h.now_playing()["status"], "Playing", "queueing stopped the music")
