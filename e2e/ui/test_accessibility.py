"""The window as a screen reader and a keyboard-only person meet it: every
button has a name and reacts to Press, sliders take the values an assistive
tool sets, and Tab and the arrow keys reach every control."""

import json

import harness as h
from harness import press, wait_for


class Accessibility(h.UiCase):

    @classmethod
    def setUpClass(cls):
        cls.app = h.shared_app()
        cls.s = h.standin()

    def play_stream_row(self, index):
        app = self.app
        app.go("Stream")
        row = app.list_rows("Stream", minimum=index + 3)[index]
        name = row.name
        press(row)
        wait_for(lambda: self.now_playing_name() == name and h.now_playing()["status"] == "Playing",
                 f"{name!r} to play", on_fail=app.log_tail)
        return name

    @staticmethod
    def now_playing_name():
        np = h.now_playing()
        return f"{np['title']}, {np['artist']}" if np else None

    def test_every_button_shown_has_a_name_and_offers_press(self):
        app = self.app
        self.play_stream_row(1)
        sections = ["Stream", "Likes", "Queue", "Search", "Following", "Recently played"]
        playlist = next(r.name for r in app.sidebar_rows() if r.name not in sections)
        screens = sections + [playlist]
        for screen in screens:
            with self.subTest(screen=screen):
                app.go(screen)
                wait_for(lambda: len(app.find_all("push button")) > 4, f"the {screen} screen")
                for b in app.find_all("push button"):
                    self.assertTrue(b.name.strip(), f"a nameless button on {screen}")
                    self.assertIn("Press", h.actions(b), f"{h.describe(b)} offers no Press")

    def test_like_and_repost_read_as_the_service_has_them_on_a_screen_opened_again(self):
        app, s = self.app, self.s
        # Opened anew, the rows are made with the likes and reposts known.
        app.go_fresh("Stream")
        rows = app.list_rows("Stream", minimum=8)
        liked = {it["track"]["id"] for it in s.api_all(f"/users/{app.user_id}/likes", app.token)
                 if it.get("track")}
        reposted = {it["track"]["id"] for it in
                    s.api_all(f"/stream/users/{app.user_id}/reposts", app.token)
                    if it.get("track")}
        ids = {f"{t['title']}, {t['user']['username']}": t["id"]
               for t in (it.get("track") for it in s.api("/stream", app.token,
                                                         limit=40)["collection"]) if t}
        shown = [(r.name, ids[r.name], app.row_buttons(r)) for r in rows]
        self.assertTrue(any(i in liked for _, i, _ in shown), "no liked track on screen to read")
        wrong = [(name, button) for name, i, buttons in shown
                 for button, on in (("Like", i in liked), ("Repost", i in reposted))
                 if h.is_checked(buttons[button]) != on]
        self.assertEqual(wrong, [], "these read the other way round to a screen reader")

    def test_each_button_does_its_job_on_press(self):
        app, s = self.app, self.s
        first = self.play_stream_row(1)
        rows = [r.name for r in app.list_rows("Stream", minimum=3)]

        def like_of_player_bar():
            # The player bar's Like sits outside every list.
            return next(b for b in app.find_all("push button", "Like")
                        if b.parent.getRoleName() != "list item")

        marks = {}

        def refresh():
            marks["refresh"] = s.mark()
            press(app.button("Refresh"))

        cases = [
            ("Pause", lambda: press(app.button("Pause")),
             lambda: h.now_playing()["status"] == "Paused"),
            ("Play", lambda: press(app.button("Play")),
             lambda: h.now_playing()["status"] == "Playing"),
            ("Next", lambda: press(app.button("Next")),
             lambda: self.now_playing_name() == rows[2]),
            ("Previous", lambda: press(app.button("Previous")),
             lambda: self.now_playing_name() == first),
            ("Like in the player bar", lambda: press(like_of_player_bar()),
             lambda: h.is_checked(like_of_player_bar()) != self.liked_before),
            ("Volume", lambda: press(app.button("Volume")),
             lambda: app.find("slider", "Volume") is not None),
            ("Refresh", refresh,
             lambda: any(e["path"] == "/stream" for e in s.requests_since(marks["refresh"]))),
        ]
        self.liked_before = h.is_checked(like_of_player_bar())
        self.addCleanup(self.restore_like, like_of_player_bar)
        for name, act, effect in cases:
            with self.subTest(button=name):
                act()
                wait_for(effect, f"Press on {name} to take effect", timeout=10,
                         on_fail=app.log_tail)
        h.press_key("Escape")

        with self.subTest(button="Clear search"):
            app.go("Search")
            field = app.wait("text", "Search SoundCloud")
            h.click_at(*h.centre(field))
            h.type_text("neon")
            press(app.button("Clear search"))
            app.wait("label", "Type to search SoundCloud, or paste a link.",
                     what="the search to be cleared")
            self.assertIsNone(app.find("list", "Search results"))

        with self.subTest(button="Clear queue"):
            app.go("Queue")
            app.list_rows("Queue")
            press(app.button("Clear queue"))
            # The playing track stays; the rest can come back.
            app.wait("push button", "Undo", what="the offer to undo the clear")
            wait_for(lambda: len(app.list_rows("Queue")) == 1, "only the playing track to stay")

        with self.subTest(button="Don't remind me about this version"):
            press(app.button("Don't remind me about this version"))
            app.wait_gone("push button", "Download", what="the update banner to go")
            settings = json.loads(app.settings_file.read_text())
            self.assertEqual(settings.get("dismissed_update_version"),
                             s.admin("GET", "/release")["version"])

    def restore_like(self, like_button):
        try:
            b = like_button()
            if h.is_checked(b) != self.liked_before:
                press(b)
        except Exception:
            pass

    def test_sliders_follow_the_value_an_assistive_tool_sets(self):
        app = self.app
        self.play_stream_row(5)
        with self.subTest(slider="Position"):
            slider = app.find("slider", "Position")
            slider.queryValue().currentValue = 40000.0
            wait_for(lambda: 39 <= h.now_playing()["position"] <= 45,
                     "playback to move to 40 s", timeout=5)
        with self.subTest(slider="Volume"):
            press(app.button("Volume"))
            slider = app.wait("slider", "Volume")
            before = json.loads(app.settings_file.read_text()).get("volume", 1.0) \
                if app.settings_file.exists() else 1.0
            target = 0.25 if abs(before - 0.25) > 0.05 else 0.6
            slider.queryValue().currentValue = target
            try:
                wait_for(lambda: abs(json.loads(app.settings_file.read_text())["volume"] - target)
                         < 0.01, f"the volume to become {target}", timeout=5)
            finally:
                h.press_key("Escape")

    def focus_walk(self, keys, steps):
        """Presses `keys` `steps` times; what had the focus after each."""
        seen = []
        for _ in range(steps):
            for k in keys:
                h.press_key(*k) if isinstance(k, tuple) else h.press_key(k)
            f = self.app.keyboard_focus()
            if f is None:
                seen.append("<nothing>")
            elif isinstance(f, h.HiddenFocus):
                seen.append("<hidden>")
            else:
                seen.append(f"{h.role(f)}:{f.name}")
        return seen

    def focus_the_window(self):
        # No window manager gives focus under Xvfb; a click on a quiet spot
        # of the window does what clicking a window on a desktop does.
        h.click_at(*h.centre(self.app.footer_label()))

    def test_tab_and_arrows_reach_every_control(self):
        self.play_stream_row(2)
        self.fresh_stream_screen()
        self.focus_the_window()
        stops = self.focus_walk(["Tab"], 80)
        reached = set(stops)
        # The arrows move within a group that Tab enters, such as the sidebar.
        sections = ["list item:Stream", "list item:Search", "list item:Likes",
                    "list item:Following", "list item:Recently played", "list item:Queue"]
        entry = next((i for i, stop in enumerate(stops) if stop in sections), None)
        if entry is not None:
            # Back to where Tab enters the group; a click elsewhere does not
            # move the keyboard, so Tab there.
            self.tab_to(stops[entry])
            reached.update(self.focus_walk(["Down"], 6) + self.focus_walk(["Up"], 6))
        wanted = sections + [
            "push button:Refresh", "push button:Like", "push button:Repost",
            "push button:Previous", "push button:Pause", "push button:Next",
            "push button:Volume", "slider:Position", "push button:Sign out"]
        missing = [w for w in wanted if w not in reached]
        self.assertEqual(missing, [], f"Tab and the arrows never reach these; Tab went {stops}")
        lost = [s for s in stops if s in ("<hidden>", "<nothing>")]
        self.assertEqual(lost, [], f"Tab moved the focus out of sight: {stops}")

    def fresh_stream_screen(self):
        self.app.go_fresh("Stream")
        self.app.list_rows("Stream", minimum=4)

    def tab_to(self, wanted, steps=60):
        for _ in range(steps):
            h.press_key("Tab")
            f = self.app.keyboard_focus()
            if f is not None and not isinstance(f, h.HiddenFocus) and \
                    f"{h.role(f)}:{f.name}" == wanted:
                return f
        self.fail(f"Tab never reaches {wanted}")

    def test_return_plays_the_row_the_arrows_chose(self):
        app = self.app
        self.fresh_stream_screen()
        self.focus_the_window()
        self.tab_to("push button:Refresh")
        h.press_key("Tab")
        h.press_key("Down")
        h.press_key("Down")
        focused = app.keyboard_focus()
        self.assertIsNotNone(focused, "the arrows left nothing focused")
        self.assertNotIsInstance(focused, h.HiddenFocus, "the arrows moved the focus out of sight")
        self.assertEqual(h.role(focused), "list item", f"the arrows focused {h.describe(focused)}")
        name = focused.name
        h.press_key("Return")
        wait_for(lambda: self.now_playing_name() == name and h.now_playing()["status"] == "Playing",
                 f"Return to play the focused row {name!r}", timeout=5, on_fail=app.log_tail)
