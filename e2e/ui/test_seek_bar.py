"""The player bar's seek bar as the track's waveform, through AT-SPI: a
slider "Position" with real values and the time as its description, that
seeks by its value, by the arrow keys and by its Increase action; the
listeners' comments along it as buttons that seek to their moment; and the
View menu's "Show comments", saved across a restart."""

import json
import re

import harness as h
from harness import press, wait_for

TIME = r"(\d\d):(\d\d):(\d\d)"
MARKER = re.compile(rf"^(Comment by .+ at |\d+ comments from ){TIME}")


def seconds(hh, mm, ss):
    return int(hh) * 3600 + int(mm) * 60 + int(ss)


class SeekBar(h.UiCase):

    @classmethod
    def setUpClass(cls):
        # A profile of its own: the scenario turns comments off and restarts.
        cls.s = h.standin()
        cls.app = h.signed_in_app("seek-bar").start()

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def markers(self):
        return self.app.find_all("push button", pred=lambda a: MARKER.match(a.name or ""))

    def waveform(self):
        """The Position slider once it is the waveform: the plain slider
        reads its range as 0 to assistive tools, the waveform as the track's."""
        def found():
            slider = self.app.find("slider", "Position")
            return slider if slider is not None and \
                slider.queryValue().maximumValue > 1000 else None
        return wait_for(found, "the Position slider to become the waveform", timeout=20,
                        on_fail=self.app.log_tail)

    def play_showcase_track(self):
        """Plays one of the stream's first rows (the stand-in gives those a
        waveform and comments) that lasts a minute or more; its name."""
        app = self.app
        app.go("Stream")
        rows = app.list_rows("Stream", minimum=6)[:6]
        row = next((r for r in rows if seconds(*r.description.split(":")) >= 60), None)
        self.assertIsNotNone(row, "none of the stream's first rows lasts a minute")
        name = row.name
        press(row)
        wait_for(lambda: (lambda np: np and np["status"] == "Playing" and
                          f"{np['title']}, {np['artist']}" == name)(h.now_playing()),
                 f"{name!r} to play", on_fail=app.log_tail)
        return name

    def menu_item(self, menu_name, item_name):
        """Opens a menu of the menu bar with a click; its item `item_name`."""
        app = self.app
        menu = app.wait(pred=lambda a: "menu" in h.role(a) and
                        a.name in (menu_name, "&" + menu_name), what=f"the {menu_name} menu")
        for _ in range(3):
            # A click on a window that has just started may only give it focus.
            h.click_at(*h.centre(menu))
            item = h.wait_for_optional(lambda: app.find(name=item_name), 3)
            if item is not None:
                return item
        self.fail(f"the {menu_name} menu shows no {item_name!r}")

    def pause(self):
        press(self.app.button("Pause"))
        wait_for(lambda: h.now_playing()["status"] == "Paused", "playback to pause")

    def wait_position(self, target, what, tolerance=1.5):
        wait_for(lambda: abs(h.now_playing()["position"] - target) <= tolerance,
                 f"playback at {target:.1f} s ({what})", timeout=8, on_fail=self.app.log_tail)

    def test_the_waveform_reads_and_seeks_as_a_slider_with_comments_along_it(self):
        app = self.app
        self.play_showcase_track()
        slider = self.waveform()
        length = int(wait_for(lambda: h.mpris("metadata", "mpris:length"),
                              "the track's length over MPRIS")) / 1e6
        value = slider.queryValue()
        self.assertEqual(value.minimumValue, 0)
        self.assertAlmostEqual(value.maximumValue / 1000, length, delta=1)
        self.assertEqual(value.minimumIncrement, 5000)
        self.pause()

        with self.subTest("the value seeks and the description tells the time"):
            value.currentValue = 40000.0
            self.wait_position(40, "set through the Value interface")
            text = wait_for(lambda: (lambda d: d if d.startswith("00:00:40 of ") else None)(
                slider.description), "the description to tell 00:00:40")
            m = re.fullmatch(rf"{TIME} of {TIME}", text)
            self.assertIsNotNone(m, text)
            self.assertAlmostEqual(seconds(*m.groups()[3:]), length, delta=1)

        with self.subTest("Right moves five seconds, Increase and Decrease too"):
            h.do_action(slider, "SetFocus")
            wait_for(lambda: h.is_focused(slider), "the waveform to take the keyboard")
            app.focus_window()
            h.press_key("Right")
            self.wait_position(45, "after Right", tolerance=0.6)
            h.do_action(slider, "Increase")
            self.wait_position(50, "after Increase", tolerance=0.6)
            h.do_action(slider, "Decrease")
            h.do_action(slider, "Decrease")
            self.wait_position(40, "after two Decreases", tolerance=0.6)
            self.assertAlmostEqual(value.currentValue / 1000, 40, delta=0.6)

        with self.subTest("a comment's marker names who and when, and Press seeks there"):
            markers = wait_for(lambda: self.markers() or None, "comment markers along the bar",
                               on_fail=app.log_tail)
            bar = h.extents(slider)
            for m in markers:
                e = h.extents(m)
                self.assertTrue(bar.x - e.width <= e.x <= bar.x + bar.width, h.describe(m))
                self.assertGreaterEqual(e.y + e.height // 2, bar.y + bar.height // 2,
                                        f"{h.describe(m)} is not along the lower edge")
            target = markers[len(markers) // 2]
            at = seconds(*MARKER.match(target.name).groups()[1:])
            press(target)
            self.wait_position(at, f"the moment of {target.name!r}", tolerance=1.2)

    def test_show_comments_in_the_view_menu_hides_them_and_is_kept(self):
        app = self.app
        self.play_showcase_track()
        self.waveform()
        wait_for(lambda: self.markers() or None, "comment markers along the bar",
                 on_fail=app.log_tail)

        def menu_item():
            return self.menu_item("View", "Show comments")

        def saved():
            if not app.settings_file.exists():
                return None
            return json.loads(app.settings_file.read_text()).get("show_comments")

        item = menu_item()
        self.assertTrue(h.is_checked(item))
        press(item)
        wait_for(lambda: not self.markers(), "the markers to go", on_fail=app.log_tail)
        wait_for(lambda: saved() is False, "show_comments false in settings.json")
        self.waveform()  # the waveform stays

        app.stop()
        app.start()
        item = menu_item()
        self.assertFalse(h.is_checked(item), "Show comments came back on after a restart")
        press(item)
        wait_for(lambda: saved() is True, "show_comments true in settings.json")
        self.play_showcase_track()
        wait_for(lambda: self.markers() or None, "the markers to come back",
                 on_fail=app.log_tail)

    def test_autoplay_in_the_menu_toggles_with_press(self):
        app = self.app

        def item():
            return self.menu_item("Tolvena", "Autoplay Related Tracks")

        def saved():
            if not app.settings_file.exists():
                return True  # the default
            return json.loads(app.settings_file.read_text()).get("autoplay", True)

        before = saved()
        press(item())
        wait_for(lambda: saved() is (not before), "Press to switch autoplay over")
        app.focus_window()
        h.press_key("Escape")
        press(item())
        wait_for(lambda: saved() is before, "a second Press to switch it back")
        h.press_key("Escape")
