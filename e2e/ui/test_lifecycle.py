"""The window and the process across closes, quits, crashes and restarts:
playback outlives the window, a second launch brings the same window back,
and the queue, track, position and volume come back after Quit or kill -9
from a state file that is never torn."""

import json
import subprocess
import threading
import time

import harness as h
from harness import press, wait_for, wait_for_optional


def current_title():
    np = h.now_playing()
    return f"{np['title']}, {np['artist']}" if np else None


class StateWatcher(threading.Thread):
    """Reads state.json over and over while the app rewrites it; every read
    that finds the file must parse."""

    def __init__(self, app):
        super().__init__(daemon=True)
        self.app, self.reads, self.torn = app, 0, []
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            try:
                text = self.app.state_file.read_bytes()
            except FileNotFoundError:
                text = None
            if text is not None:
                self.reads += 1
                try:
                    json.loads(text)
                except ValueError:
                    self.torn.append(text[:200])
            time.sleep(0.005)

    def stop(self):
        self.stopping.set()
        self.join()


class Lifecycle(h.UiCase):

    @classmethod
    def setUpClass(cls):
        cls.app = h.signed_in_app("life")

    def running(self):
        if not self.app.alive():
            self.app.start()
        return self.app

    def play_stream_row(self, min_seconds=60):
        """Plays the first stream row at least `min_seconds` long; its name."""
        app = self.app
        app.go("Stream")
        rows = app.list_rows("Stream", minimum=6)

        def seconds(row):
            hh, mm, ss = (int(x) for x in row.description.split(":"))
            return hh * 3600 + mm * 60 + ss

        row = next(r for r in rows if seconds(r) >= min_seconds)
        name = row.name
        press(row)
        wait_for(lambda: current_title() == name and h.now_playing()["status"] == "Playing",
                 f"{name!r} to play", on_fail=app.log_tail)
        return name

    def seek(self, seconds):
        h.mpris("position", f"{seconds:.1f}", check=True)
        wait_for(lambda: seconds - 0.5 <= h.now_playing()["position"] <= seconds + 3,
                 f"the position to reach {seconds} s")

    def queue_names(self):
        self.app.go("Queue")
        rows = self.app.list_rows("Queue")
        return [r.name for r in rows], [r.name for r in rows if h.is_selected(r)]

    def test_closing_the_window_keeps_playing_and_a_second_launch_brings_it_back(self):
        app = self.running()
        name = self.play_stream_row()
        pid = app.proc.pid
        self.assertGreaterEqual(h.x11().close_windows_of(pid), 1, "the app has no X window")
        wait_for(lambda: app.window() is None, "the window to close", on_fail=app.log_tail)
        self.assertTrue(app.alive(), "closing the window ended the process")

        start = h.now_playing()["position"]
        wait_for(lambda: h.now_playing()["position"] > start + 1.0,
                 "the position to move on with the window closed", on_fail=app.log_tail)
        np = h.now_playing()
        self.assertEqual((np["status"], current_title()), ("Playing", name))

        again = app.launch_again()
        self.assertEqual(again.returncode, 0, f"the second launch failed: {again.stderr[-500:]}")
        wait_for(lambda: app.window() is not None, "the window to come back", on_fail=app.log_tail)
        self.assertTrue(app.alive())
        self.assertEqual(app.acc.get_process_id(), pid, "a new process answered the second launch")
        # The same window: the stream as it was, with its playing row.
        playing = [r.name for r in app.list_rows("Stream") if h.is_selected(r)]
        self.assertEqual(playing, [name])
        self.assertEqual(h.now_playing()["status"], "Playing")

        # The desktop's media controls can ask for it too (MPRIS Raise).
        self.assertGreaterEqual(h.x11().close_windows_of(pid), 1)
        wait_for(lambda: app.window() is None, "the window to close again", on_fail=app.log_tail)
        raised = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=" + h.mpris_name(),
             "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Raise"],
            capture_output=True, text=True, timeout=10)
        self.assertEqual(raised.returncode, 0, raised.stderr)
        wait_for(lambda: app.window() is not None, "MPRIS Raise to bring the window back",
                 on_fail=app.log_tail)

    def test_quit_and_start_again_restores_queue_track_position_and_volume(self):
        app = self.running()
        name = self.play_stream_row()
        self.seek(30)

        press(app.button("Volume"))
        slider = app.wait("slider", "Volume")
        e = h.extents(slider)
        h.click_at(e.x + e.width * 0.3, e.y + e.height // 2)
        volume = wait_for(lambda: (lambda v: v if v is not None and abs(v - 1.0) > 0.05 else None)(
            slider.queryValue().currentValue), "the volume slider to move")
        wait_for(lambda: abs(json.loads(app.settings_file.read_text())["volume"] - volume) < 0.01,
                 "settings.json to hold the new volume", on_fail=app.log_tail)
        # The desktop's volume widgets read the same level.
        wait_for(lambda: abs(h.mpris_volume() - volume) < 0.01,
                 f"MPRIS Volume to follow the slider to {volume:.2f}", on_fail=app.log_tail)
        h.press_key("Escape")
        app.wait_gone("slider", "Volume")

        queue, playing = self.queue_names()
        self.assertEqual(playing, [name])

        # Quit from the application menu (a click opens it; its items take Press).
        h.click_at(*h.centre(app.find("menu bar", "&Tolvena")))
        quit_item = wait_for(lambda: h.find(app.acc, "menu item", "Quit"), "the Quit menu item")
        at_quit = h.now_playing()["position"]
        press(quit_item)
        self.assertEqual(app.wait_exit(), 0, f"Quit did not end the process cleanly{app.log_tail()}")

        saved = h.read_state(app)
        self.assertIsNotNone(saved, "Quit saved no state.json")
        self.assertAlmostEqual(saved["pos_ms"] / 1000, at_quit, delta=1.5)

        app.start()
        wait_for(lambda: current_title() == name, f"MPRIS to show {name!r} again",
                 on_fail=app.log_tail)
        # The track shows first, its saved position a moment later.
        wait_for_optional(lambda: abs(h.now_playing()["position"] - at_quit) <= 1.5, timeout=5)
        np = h.now_playing()
        self.assertNotEqual(np["status"], "Playing", "the restored track started by itself")
        self.assertAlmostEqual(np["position"], at_quit, delta=1.5)
        self.assertEqual(self.queue_names(), (queue, [name]))
        # Restored, before anything moves it: the desktop reads it too.
        self.assertAlmostEqual(h.mpris_volume(), volume, delta=0.01)
        press(app.button("Volume"))
        slider = app.wait("slider", "Volume")
        self.assertAlmostEqual(slider.queryValue().currentValue, volume, delta=0.01)
        # The desktop setting it moves the window's slider and the player.
        h.mpris("volume", "0.8", check=True)
        wait_for(lambda: abs(slider.queryValue().currentValue - 0.8) < 0.01,
                 "the slider to follow the desktop's volume", on_fail=app.log_tail)
        h.press_key("Escape")

    def test_kill_9_during_playback_restores_the_state_of_at_most_10_s_before(self):
        app = self.running()
        watcher = StateWatcher(app)
        watcher.start()
        try:
            name = self.play_stream_row(min_seconds=70)
            queue, _ = self.queue_names()
            self.seek(20)
            # The periodic save picks up the seek within 10 s.
            wait_for(lambda: (lambda s: s and s["pos_ms"] >= 20000)(h.read_state(app)),
                     "a periodic save of the new position", timeout=15, on_fail=app.log_tail)
            at_kill = h.now_playing()["position"]
            app.kill9()
        finally:
            watcher.stop()
        self.assertEqual(watcher.torn, [], f"state.json was torn in {len(watcher.torn)} of "
                                           f"{watcher.reads} reads")
        self.assertGreater(watcher.reads, 100, "the watcher hardly read state.json")
        self.assertIsNotNone(h.read_state(app))

        app.start()
        wait_for(lambda: current_title() == name, f"MPRIS to show {name!r} again",
                 on_fail=app.log_tail)
        # The track shows first, its saved position a moment later.
        restored = wait_for_optional(
            lambda: (lambda p: p if p > 0 else None)(h.now_playing()["position"]), timeout=5)
        restored = restored or 0.0
        self.assertLessEqual(restored, at_kill + 0.5, "restored a position never reached")
        self.assertGreaterEqual(restored, at_kill - 10.5,
                                "restored a position more than 10 s older than the kill")
        self.assertEqual(self.queue_names(), (queue, [name]))
