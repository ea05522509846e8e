"""A guided tour of every screen, with a screenshot of each: signed out, the
sign-in sheet, the stream once signed in, a track playing, a like, a search,
a playlist and the queue. Runs inside ui_session.sh against the stand-in:

    e2e/ui/ui_session.sh /usr/bin/python3 e2e/ui/tour.py \
        --app build/release/app/tolvena --standin build/release/standin/tolvena-standin \
        --out build/demo/tour

Prints the path of each screenshot and exits 0 when every step worked.
"""

import argparse
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness as h  # noqa: E402
from harness import press, wait_for  # noqa: E402


class Tour:

    def __init__(self, out):
        self.out = Path(out)
        self.out.mkdir(parents=True, exist_ok=True)
        self.shots = []
        self.s = h.standin()

    def artwork_settled(self):
        """Waits until no artwork has been fetched for a moment, so that
        the screenshot shows pictures rather than placeholders."""
        state = {"seq": None, "since": time.monotonic()}

        def quiet():
            images = [e for e in self.s.requests_since(0, origin="assets")
                      if e["path"].startswith("/images/")]
            last = images[-1]["seq"] if images else 0
            if last != state["seq"]:
                state["seq"], state["since"] = last, time.monotonic()
                return False
            return time.monotonic() - state["since"] >= 0.4

        wait_for(quiet, "the artwork to finish loading", timeout=20)

    def shot(self, app, name):
        self.artwork_settled()
        e = h.extents(app.root())
        # The pointer off the window: no row shows as hovered.
        h.move_pointer(e.x + e.width + 50, e.y + e.height + 50)
        path = self.out / f"{len(self.shots) + 1:02d}-{name}.png"
        # Repainting after the last change takes a frame or two.
        time.sleep(0.3)
        subprocess.run(["/usr/bin/import", "-window", "root", "-crop",
                        f"{e.width}x{e.height}+{e.x}+{e.y}", "+repage", str(path)],
                       check=True, timeout=30)
        self.shots.append(path)
        print(path, flush=True)

    def run(self):
        s = self.s
        h.forget_credentials()
        app = h.App(s, h.fresh_profile("tour"), name="tour")
        app.start()
        app.wait("push button", "Sign in")
        app.go("Stream")
        self.shot(app, "signed-out")

        app.sign_in_page()
        self.shot(app, "sign-in-sheet")
        app.fill_sign_in_form("listener@example.com", "correct horse")
        app.wait_gone("dialog", what="the sheet to close after sign-in")
        wait_for(lambda: app.footer_text() not in (None, "Not signed in"), "signed in",
                 on_fail=app.log_tail)

        app.go("Stream")
        rows = app.list_rows("Stream", minimum=6)
        self.shot(app, "stream")

        name = rows[2].name
        press(rows[2])
        wait_for(lambda: (lambda np: np and np["status"] == "Playing" and
                          f"{np['title']}, {np['artist']}" == name)(h.now_playing()),
                 f"{name!r} to play", on_fail=app.log_tail)
        self.shot(app, "playing")

        like = app.row_buttons(app.find_row("Stream", name))["Like"]
        if not h.is_checked(like):
            press(like)
        wait_for(lambda: h.is_checked(app.row_buttons(app.find_row("Stream", name))["Like"]),
                 "the heart to turn on")
        self.shot(app, "liked")

        app.go("Search")
        field = app.wait("text", "Search SoundCloud")
        h.click_at(*h.centre(field))
        word = re.findall(r"[A-Za-z]{4,}", name)[0]
        h.type_text(word)
        h.press_key("Return")
        app.list_rows("Search results", minimum=3)
        self.shot(app, "search")

        playlists = [r.name for r in app.sidebar_rows()][4:]
        if not playlists:
            raise AssertionError("no playlists in the sidebar")
        user_playlist = playlists[min(len(playlists) - 1, 8)]
        app.go(user_playlist)
        app.list_rows(user_playlist, minimum=3)
        self.shot(app, "playlist")

        app.go("Queue")
        app.list_rows("Queue", minimum=3)
        self.shot(app, "queue")
        app.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--standin-state",
                        help="keeps the stand-in's generated media between runs")
    args = parser.parse_args()
    h.CONFIG["app"] = str(Path(args.app).resolve())
    h.CONFIG["standin"] = str(Path(args.standin).resolve())
    h.CONFIG["artifacts"] = tempfile.mkdtemp(prefix="tolvena-tour-")
    # The stand-in's media take tens of seconds to make the first time: keep
    # them in the build tree unless told otherwise.
    state = args.standin_state or Path(args.app).resolve().parent.parent / "tour-standin"
    h.CONFIG["standin_state"] = str(Path(state).resolve())
    try:
        tour = Tour(args.out)
        tour.run()
    except Exception as e:
        print(f"tour: {e}", file=sys.stderr)
        h.screenshot(Path(args.out) / "failed.png")
        return 1
    finally:
        h.shutdown()
    print(f"tour: {len(tour.shots)} screenshots in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
