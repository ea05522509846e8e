"""A guided tour of every screen, with a screenshot of each, in the light and
the dark palette: signed out, the application menu, the sign-in sheet with
the service's page, then signed in the stream, likes with DRM-only rows, the
player's error banner, search, the queue while a track plays, the player
bar's waveform with its comments and a playlist;
a newer release on offer; and the main screens once more in the dark.
Runs inside ui_session.sh against the stand-in:

    e2e/ui/ui_session.sh /usr/bin/python3 e2e/ui/tour.py \
        --app build/release/app/tolvena --standin build/release/standin/tolvena-standin \
        --out build/demo/tour

Prints the path of each screenshot, writes README.md there as their index,
and exits 0 only when every step worked. tools/screenshots.sh runs it into
docs/screenshots.
"""

import argparse
import collections
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness as h  # noqa: E402
from harness import press, wait_for  # noqa: E402

# Every screenshot the tour makes, in the index's order: file name (the dark
# one is "dark-" before it), caption, and whether the dark pass makes it too.
SHOTS = [
    ("stream", "Stream", True),
    ("refused-like", "A like the service refused, told on the screen where it was pressed",
     False),
    ("likes", "Likes, with DRM-only and blocked tracks dimmed and badged", True),
    ("error-banner", "A track that cannot play: the player bar's error banner", True),
    ("search", "Search results", True),
    ("search-people", "Search: the People tab", True),
    ("search-playlists", "Search: the Playlists tab", True),
    ("queue-playing", "The queue while a track plays", True),
    ("seek-bar", "The player bar's waveform with the listeners' comments along it; one "
     "comment's popup", True),
    ("playlist", "A playlist", True),
    ("own-playlist", "One of the person's own playlists: Rename…, Make Private, Delete "
     "Playlist…", True),
    ("add-to-playlist", "A row's menu: Add to Playlist, with the person's own playlists", True),
    ("new-playlist", "New Playlist…: a title, Public or Private", True),
    ("delete-playlist", "Delete Playlist…, asked first", True),
    ("person", "An artist's page: profile, Follow, description with links, their tracks", True),
    ("following", "Following: the people the account follows", True),
    ("recently-played", "Recently played", True),
    ("open-link", "Open Link… (Ctrl+L)", True),
    ("update-banner", "A newer release offered", False),
    ("signed-out", "Signed out", False),
    ("app-menu", "The application menu, signed out", False),
    ("sign-in-sheet", "The sign-in sheet with the service's page", False),
]

DARK = "dark-"

# TrackRow lays its artwork out as a 36 px square, 12 px in from the row's
# left edge and centred vertically.
ARTWORK_LEFT = 12
ARTWORK_SIZE = 36


class Frame:
    """The window's pixels as the X server shows them, 8-bit RGB."""

    def __init__(self, box):
        self.x, self.y, self.width, self.height = box.x, box.y, box.width, box.height
        r = subprocess.run(["/usr/bin/import", "-window", "root", "-crop",
                            f"{self.width}x{self.height}+{self.x}+{self.y}", "+repage",
                            "-depth", "8", "rgb:-"],
                           capture_output=True, check=True, timeout=30)
        self.rgb = r.stdout
        if len(self.rgb) != self.width * self.height * 3:
            raise AssertionError(f"a capture of {len(self.rgb)} bytes for "
                                 f"{self.width}x{self.height}")

    def pixel(self, x, y):
        """The pixel at desktop coordinates."""
        i = ((y - self.y) * self.width + (x - self.x)) * 3
        return tuple(self.rgb[i:i + 3])

    def colours(self, box, step=3):
        """How many distinct colours a region holds, sampling every step-th pixel."""
        seen = set()
        for y in range(max(box.y, self.y), min(box.y + box.height, self.y + self.height), step):
            for x in range(max(box.x, self.x), min(box.x + box.width, self.x + self.width), step):
                seen.add(self.pixel(x, y))
        return len(seen)

    def masked(self, boxes):
        """The pixels with each box painted black: what a comparison of two
        captures should look at."""
        rgb = bytearray(self.rgb)
        for box in boxes:
            x0, x1 = max(box.x, self.x), min(box.x + box.width, self.x + self.width)
            if x1 <= x0:
                continue
            blank = bytes((x1 - x0) * 3)
            for y in range(max(box.y, self.y), min(box.y + box.height, self.y + self.height)):
                i = ((y - self.y) * self.width + (x0 - self.x)) * 3
                rgb[i:i + len(blank)] = blank
        return bytes(rgb)

    def save(self, path):
        subprocess.run(["/usr/bin/convert", "-size", f"{self.width}x{self.height}",
                        "-depth", "8", "rgb:-", str(path)],
                       input=self.rgb, check=True, timeout=30)


class Box:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height


TIME_LABEL = re.compile(r"^\d+:\d\d(:\d\d)?$")
# The seek bar's comment markers: one comment, or a group of them.
COMMENT_MARKER = re.compile(r"^(Comment by .+ at |\d+ comments from )\d\d:\d\d:\d\d")


def ticking_parts(app):
    """Where the window changes by itself while a track plays: the position
    slider and the time labels beside it. Two captures are compared without
    them, so that a screen shot during playback settles; the picture saved
    still shows them."""
    slider = app.find("slider", "Position")
    if slider is None:
        return []
    e = h.extents(slider)
    boxes = [Box(e.x - 2, e.y - 2, e.width + 4, e.height + 4)]
    band = (e.y - e.height, e.y + 2 * e.height)
    # The comment the playhead passes pops up above the bar for a while.
    for tip in h.find_all(app.root(), "tool tip"):
        b = h.extents(tip)
        boxes.append(Box(b.x - 2, b.y - 2, b.width + 4, b.height + 4))
    # The labels are the slider's siblings: no walk of the whole tree.
    siblings = [slider.parent.getChildAtIndex(i) for i in range(slider.parent.childCount)]
    for label in siblings:
        if label is None or h.role(label) != "label" or not TIME_LABEL.match(label.name or ""):
            continue
        b = h.extents(label)
        if band[0] <= b.y + b.height // 2 <= band[1]:
            boxes.append(Box(b.x - 2, b.y - 2, b.width + 4, b.height + 4))
    return boxes


def shows_placeholder(frame, row):
    """Whether a row's artwork square shows the stand-in symbol: a flat fill
    at all four corners (the symbol sits in the middle), where any picture
    of the catalogue is a gradient."""
    e = h.extents(row)
    x0 = e.x + ARTWORK_LEFT
    y0 = e.y + (e.height - ARTWORK_SIZE) // 2
    inset = 5  # past the rounded corners
    far = ARTWORK_SIZE - 1 - inset
    corners = [frame.pixel(x0 + dx, y0 + dy) for dx in (inset, far) for dy in (inset, far)]
    return all(max(abs(a - b) for a, b in zip(c, corners[0])) <= 6 for c in corners)


class Tour:

    def __init__(self, out):
        self.out = Path(out)
        self.out.mkdir(parents=True, exist_ok=True)
        self.shots = []
        self.s = h.standin()
        # A token of the stand-in's one account, for looking up what the
        # service holds; the app signs in through its own sheet.
        self.token = self.s.issue_token()
        self.records = {}
        self.app = None

    # ---- what the service holds

    def tracks(self, row_name):
        """The service's records of the tracks a row's name fits ("title,
        artist"; either may hold a comma). Titles repeat: several may fit."""
        if row_name not in self.records:
            found = []
            for m in re.finditer(", ", row_name):
                page = self.s.api("/search/tracks", self.token["token"],
                                  q=row_name[:m.start()], limit=200)
                found += [t for t in page["collection"] if t.get("kind") == "track" and
                          f"{t['title']}, {t['user']['username']}" == row_name]
            if not found:
                raise AssertionError(f"the service has no track {row_name!r}")
            self.records[row_name] = found
        return self.records[row_name]

    def liked(self, row_name):
        me, token = self.token["user_id"], self.token["token"]
        likes = self.s.api_all(f"/users/{me}/likes", token)
        ids = {t["id"] for t in self.tracks(row_name)}
        return any((it.get("track") or {}).get("id") in ids for it in likes)

    def like_drm_tracks(self):
        """A preview, DRM-only tracks and one blocked in this country liked
        last, so that they lead the likes."""
        examples = self.s.catalogue()["examples"]
        me = self.token["user_id"]
        for kind in ("preview_only", "preview_then_drm", "drm_only", "blocked"):
            self.s.api_write("PUT", f"/users/{me}/track_likes/{examples[kind]}",
                             self.token["token"])

    def offer_release(self, version):
        """The release the app finds when it next starts; an old one offers nothing."""
        self.s.admin("PUT", "/release", {"version": version})

    # ---- screenshots

    def artwork_requests_settled(self):
        """Waits until no artwork has been fetched for a moment."""
        state = {"seq": None, "since": time.monotonic()}

        def quiet():
            images = [e for e in self.s.requests_since(0, origin="assets")
                      if e["path"].startswith("/images/")]
            last = images[-1]["seq"] if images else 0
            if last != state["seq"]:
                state["seq"], state["since"] = last, time.monotonic()
                return False
            return time.monotonic() - state["since"] >= 0.4

        wait_for(quiet, "the artwork requests to settle", timeout=20)

    def missing_artwork(self, app, frame, list_name):
        """Rows wholly on screen whose track has artwork but which show the
        placeholder."""
        lst = app.find("list", list_name)
        if lst is None:
            return []
        box = h.extents(lst)
        missing = []
        for row in app.list_rows(list_name):
            e = h.extents(row)
            if e.y < box.y or e.y + e.height > box.y + box.height:
                continue
            if shows_placeholder(frame, row) and \
                    all(t.get("artwork_url") for t in self.tracks(row.name)):
                missing.append(row.name)
        return missing

    def settled_frame(self, app, list_name=None, check=None):
        """The window once two captures in a row agree but for what ticks
        while a track plays (the last change has been painted) and, given a
        list, once every row of it that should show artwork does.
        `check(frame)` may ask more of the picture."""
        e = h.extents(app.root())
        # The pointer off the window: no row shows as hovered.
        h.move_pointer(e.x + e.width + 50, e.y + e.height + 50)
        state = {"last": None, "why": ""}

        def settled():
            frame = Frame(h.extents(app.root()))
            ticking = ticking_parts(app)
            previous, state["last"] = state["last"], frame
            if previous is None or previous.masked(ticking) != frame.masked(ticking):
                state["why"] = "the picture to stop changing"
                return None
            if list_name is not None:
                missing = self.missing_artwork(app, frame, list_name)
                if missing:
                    state["why"] = f"artwork in the rows {missing}"
                    return None
            if check is not None and not check(frame):
                state["why"] = "the picture to show what it should"
                return None
            return frame

        try:
            return wait_for(settled, "a settled picture", timeout=30, interval=0.15)
        except h.WaitTimeout as e:
            raise h.WaitTimeout(f"{e}: still waiting for {state['why']}") from None

    def save(self, frame, name):
        path = self.out / f"{name}.png"
        frame.save(path)
        self.shots.append(path)
        print(path, flush=True)

    def shot(self, app, name, list_name=None, check=None, pictures=False):
        """`list_name`: a track list whose rows must show their artwork;
        `pictures`: other pictures (avatars, playlists) are still coming."""
        if list_name is not None or pictures:
            self.artwork_requests_settled()
        self.save(self.settled_frame(app, list_name, check), name)

    # ---- the walk

    def run(self):
        s = self.s
        h.forget_credentials()
        self.offer_release("0.0.1")
        self.like_drm_tracks()
        app = self.app = h.App(s, h.fresh_profile("tour"), name="tour",
                               extra_env={"TOLVENA_COLOR_SCHEME": "light"})
        app.start()
        self.signed_out(app)
        self.sign_in(app)
        self.main_screens(app, "")
        app.stop()

        self.offer_release("9.9.9")
        app.start()
        app.wait("push button", "Download", timeout=30, what="the update banner")
        app.go("Stream")
        app.list_rows("Stream", minimum=6)
        self.shot(app, "update-banner", "Stream")
        app.stop()
        self.offer_release("0.0.1")

        app.extra_env["TOLVENA_COLOR_SCHEME"] = "dark"
        app.start()
        self.main_screens(app, DARK)
        app.stop()
        self.write_index()

    def signed_out(self, app):
        app.wait("push button", "Sign in")
        app.go("Stream")
        self.shot(app, "signed-out")

        menu = app.wait(pred=lambda a: "menu" in h.role(a) and a.name in ("Tolvena", "&Tolvena"),
                        what="the application menu")
        h.click_at(*h.centre(menu))
        app.wait(name="Sign In to SoundCloud…", what="the menu's sign-in item")
        self.shot(app, "app-menu")
        app.focus_window()
        h.press_key("Escape")
        app.wait_gone(name="Sign In to SoundCloud…", what="the menu to close")

    def sign_in(self, app):
        page = app.sign_in_page()
        wait_for(lambda: h.find(page, "entry", "Email address", only_showing=False) or
                 h.find(page, "text", "Email address", only_showing=False),
                 "the page's email field", on_fail=app.log_tail)
        box = h.extents(page)
        # A page still blank is one flat colour; the form has text and fields.
        self.shot(app, "sign-in-sheet", check=lambda f: f.colours(box) >= 16)
        app.fill_sign_in_form("listener@example.com", "correct horse")
        app.wait_gone("dialog", timeout=30, what="the sheet to close after sign-in")
        wait_for(lambda: app.footer_text() not in (None, "Not signed in"), "signed in",
                 on_fail=app.log_tail)

    def main_screens(self, app, prefix):
        app.go("Stream")
        rows = app.list_rows("Stream", minimum=6)
        self.shot(app, prefix + "stream", "Stream")
        if not prefix:
            self.refused_like(app, rows)
        # A word that several titles on screen share finds them all.
        words = collections.Counter(w.lower() for r in rows
                                    for w in re.findall(r"[A-Za-z]{4,}", r.name.split(", ")[0]))
        word = words.most_common(1)[0][0]

        # A row from the third on that plays in full, so that the queue shows
        # rows before the playing one; it plays through the screens after.
        # Its name must be its own, for telling whether it is liked.
        name = next((r.name for r in rows[2:] if len(self.tracks(r.name)) == 1 and
                     h.playability(self.tracks(r.name)[0]) == "full"), None)
        if name is None:
            raise AssertionError("no track on screen in the stream plays in full")
        press(app.find_row("Stream", name))
        wait_for(lambda: (lambda np: np and np["status"] == "Playing" and
                          f"{np['title']}, {np['artist']}" == name)(h.now_playing()),
                 f"{name!r} to play", on_fail=app.log_tail)
        # Liked in an earlier pass already: Press would take the like back.
        if not self.liked(name):
            press(app.row_buttons(app.find_row("Stream", name))["Like"])
        wait_for(lambda: h.is_checked(app.row_buttons(app.find_row("Stream", name))["Like"]),
                 "the heart to show the like", on_fail=app.log_tail)
        app.go("Queue")
        wait_for(lambda: h.is_selected(app.find_row("Queue", name)),
                 "the playing row to show as playing", on_fail=app.log_tail)
        self.shot(app, prefix + "queue-playing", "Queue")
        self.seek_bar(app, prefix)

        app.go("Likes")
        drm = wait_for(lambda: next((r.name for r in app.list_rows("Likes", minimum=6)
                                     if h.find(r, pred=lambda a: a.name.startswith("DRM"))), None),
                       "a DRM-only row among the likes", on_fail=app.log_tail)
        self.shot(app, prefix + "likes", "Likes")

        # A DRM-only track refuses to play. The banner leaves by itself, so
        # the picture counts only if the banner was still there after it.
        frame = self.banner_frame(app, lambda: press(app.find_row("Likes", drm)), "Likes")
        self.save(frame, prefix + "error-banner")
        wait_for(lambda: app.player_alert() is None, "the error banner to leave",
                 timeout=15, on_fail=app.log_tail)

        app.go("Search")
        field = app.wait("text", "Search SoundCloud")
        h.click_at(*h.centre(field))
        h.type_text(word)
        h.press_key("Return")
        app.list_rows("Search results", minimum=3)
        self.shot(app, prefix + "search", "Search results")
        self.search_tabs(app, prefix)

        sections = {"Stream", "Search", "Likes", "Following", "Recently played", "Queue"}
        playlists = [r.name for r in app.sidebar_rows() if r.name not in sections]
        if not playlists:
            raise AssertionError("no playlists in the sidebar")
        playlist = playlists[min(len(playlists) - 1, 8)]
        app.go(playlist)
        app.list_rows(playlist, minimum=3)
        self.shot(app, prefix + "playlist", playlist)
        self.own_playlist(app, prefix)

        self.person(app, prefix)
        app.go("Following")
        app.list_rows("Following", minimum=3)
        self.shot(app, prefix + "following", pictures=True)
        self.recently_played(app, prefix)
        self.open_link(app, prefix)

    def own_playlist(self, app, prefix):
        """One of the person's own playlists with its edit buttons, a row's
        Add to Playlist submenu, the New Playlist dialog and the delete
        confirmation (declined)."""
        # One of the person's own that the sidebar shows without scrolling.
        me = self.token["user_id"]
        owned = {it["playlist"]["title"] for it in self.s.api_all("/me/library/all",
                                                                  self.token["token"])
                 if it.get("playlist") and it["playlist"]["user"]["id"] == me}
        sidebar = h.extents(app.wait("list", "Sidebar"))
        title = next(r.name for r in app.sidebar_rows() if r.name in owned and
                     h.extents(r).y + h.extents(r).height <= sidebar.y + sidebar.height)
        app.go(title)
        app.list_rows(title, minimum=3)
        app.button("Rename…")
        self.shot(app, prefix + "own-playlist", title)

        rows = app.list_rows(title, minimum=3)
        h.click_at(*h.centre(rows[1]), button=3)
        press(app.wait("menu item", "Add to Playlist", what="the row's menu"))
        app.wait("menu item", title, pred=lambda a: h.extents(a).x > h.extents(rows[1]).x + 100,
                 what="the Add to Playlist submenu")
        self.shot(app, prefix + "add-to-playlist")
        h.press_key("Escape")
        h.press_key("Escape")
        app.wait_gone("menu item", "Add to Playlist", what="the menu to close")

        press(app.button("New Playlist…"))
        field = app.wait("text", "Title", what="the New Playlist dialog")
        h.click_at(*h.centre(field))
        h.type_text("Late night drive")
        self.shot(app, prefix + "new-playlist")
        h.press_key("Escape")
        app.wait_gone("dialog", "New Playlist", what="the dialog to close")

        press(app.button("Delete Playlist…"))
        dialog = app.wait("dialog", f"Delete “{title}”?", what="the delete confirmation")
        self.shot(app, prefix + "delete-playlist")
        press(app.wait("push button", "Cancel", within=dialog))
        app.wait_gone("dialog", f"Delete “{title}”?", what="the confirmation to close")

    def search_tabs(self, app, prefix):
        """People named like the artist with the most tracks, and playlists
        titled like one of the library's."""
        examples = self.s.catalogue()["examples"]
        artist = self.s.api(f"/users/{examples['user_with_many_tracks']}",
                            self.token["token"])["username"]
        sections = {"Stream", "Search", "Likes", "Following", "Recently played", "Queue"}
        titles = [r.name for r in app.sidebar_rows() if r.name not in sections]
        word = next(w for t in titles for w in re.findall(r"[A-Za-z]{4,}", t)
                    if w.lower() not in ("based", "your", "mix", "daily", "weekly", "discover"))
        for query, tab, list_name, shot in (
                (artist.split()[0], "People", "People found", "search-people"),
                (word, "Playlists", "Playlists found", "search-playlists")):
            app.search_for(query)
            press(app.wait("page tab", tab))
            app.list_rows(list_name, minimum=1)
            self.shot(app, prefix + shot, pictures=True)
        press(app.wait("page tab", "Tracks"))

    def person(self, app, prefix):
        """The page of the artist with the most tracks, from the People tab."""
        record = self.s.api(f"/users/{self.s.catalogue()['examples']['user_with_many_tracks']}",
                            self.token["token"])
        name = record["username"]
        app.search_for(name)
        press(app.wait("page tab", "People"))
        row = wait_for(lambda: next((r for r in app.list_rows("People found") if r.name == name),
                                    None), f"{name!r} among the people", on_fail=app.log_tail)
        press(row)
        app.person_page(name)
        app.list_rows("Tracks", minimum=3)
        self.shot(app, prefix + "person", "Tracks", pictures=True)
        press(app.button("Back"))
        press(app.wait("page tab", "Tracks"))

    def recently_played(self, app, prefix):
        """The playing track heard to its end: it leads Recently played."""
        np = h.now_playing()
        if np is not None and np["status"] == "Playing":
            title = np["title"]
            length = int(wait_for(lambda: h.mpris("metadata", "mpris:length"),
                                  "the track's length over MPRIS", on_fail=app.log_tail)) / 1e6
            h.mpris("position", f"{length - 1.5:.1f}", check=True)
            wait_for(lambda: (lambda n: n and n["title"] != title)(h.now_playing()),
                     f"{title!r} to end", timeout=20, on_fail=app.log_tail)
        app.go("Recently played")
        app.list_rows("Recently played", minimum=1)
        self.shot(app, prefix + "recently-played", "Recently played")

    def open_link(self, app, prefix):
        """Ctrl+L with a link typed in."""
        title = app.find("label", "Recently played", pred=lambda a: h.extents(a).x > 250)
        h.click_at(*h.centre(title))  # without a window manager, a click activates the window
        h.press_key("l", modifiers=("Control_L",))
        field = app.wait("text", "Link", what="the Open Link dialog")
        h.click_at(*h.centre(field))
        h.type_text(self.s.catalogue()["examples"]["links"]["track"].split("//", 1)[1])
        self.shot(app, prefix + "open-link")
        h.press_key("Escape")
        app.wait_gone("text", "Link", what="the dialog to close")
    def seek_bar(self, app, prefix):
        """The playing track's waveform with its comments; the keyboard on a
        marker in the middle opens its popup."""
        markers = wait_for(lambda: app.find_all("push button", pred=lambda a: bool(
            COMMENT_MARKER.match(a.name or ""))) or None, "comment markers along the waveform",
            on_fail=app.log_tail)
        marker = markers[len(markers) // 2]
        h.do_action(marker, "SetFocus")
        wait_for(lambda: h.is_focused(marker), "the marker to take the keyboard",
                 on_fail=app.log_tail)
        self.shot(app, prefix + "seek-bar", "Queue")
        h.do_action(app.find("slider", "Position"), "SetFocus")

    def banner_frame(self, app, act, list_name):
        """A settled picture with the player bar's transient message, which
        leaves by itself: `act` makes it show, again if it left before the
        picture was taken."""
        for _ in range(3):
            act()
            wait_for(app.player_alert, "the player bar's message", on_fail=app.log_tail)
            frame = self.settled_frame(app, list_name)
            if app.player_alert() is not None:
                return frame
        raise AssertionError("the message never stayed long enough for a picture")

    def refused_like(self, app, rows):
        """The service refuses a like pressed in the stream: the heart goes
        back and the stream itself says so."""
        s = self.s
        name = next(r.name for r in rows if not h.is_checked(app.row_buttons(r)["Like"]))
        s.add_fault(kind="status", status=500, origin="api", method="PUT",
                    path="/users/*/track_likes/*")
        try:
            frame = self.banner_frame(
                app, lambda: press(app.row_buttons(app.find_row("Stream", name))["Like"]),
                "Stream")
        finally:
            s.clear_faults()
        self.save(frame, "refused-like")
        wait_for(lambda: app.player_alert() is None, "the message to leave", timeout=15,
                 on_fail=app.log_tail)

    def write_index(self):
        made = {p.name for p in self.shots}
        lines = [
            "# Screenshots",
            "",
            "Every screen of the desktop application against the local stand-in for",
            "the service, in the light and the dark palette. They come from one guided",
            "tour, `e2e/ui/tour.py`, which drives the window through AT-SPI under a",
            "virtual X server: `tools/screenshots.sh` runs it into this folder (run it",
            "again after changing a screen), `./run demo --tour` into `build/demo/tour/`.",
            "",
            "| screen | light | dark |",
            "|---|---|---|",
        ]
        for name, caption, dark in SHOTS:
            light = f"{name}.png"
            if light not in made or (dark and DARK + light not in made):
                raise AssertionError(f"the tour made no {light}")
            lines.append(f"| {caption} | ![]({light}) | "
                         f"{f'![]({DARK}{light})' if dark else ''} |")
        (self.out / "README.md").write_text("\n".join(lines) + "\n")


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
    out = Path(args.out)
    (out / "failed.png").unlink(missing_ok=True)
    tour = None
    try:
        tour = Tour(out)
        tour.run()
    except Exception as e:
        print(f"tour: {e}", file=sys.stderr)
        print(f"tour: the app's logs are in {h.CONFIG['artifacts']}", file=sys.stderr)
        h.screenshot(out / "failed.png")
        return 1
    finally:
        if tour is not None and tour.app is not None:
            tour.app.stop()
        h.shutdown()
    print(f"tour: {len(tour.shots)} screenshots and their index in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
