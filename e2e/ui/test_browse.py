"""Browsing and playing in one signed-in window: rows play into the queue
and onto MPRIS, likes reach the service, search finds and plays, playlists
keep their order, a track's end moves on by itself past a DRM-only track,
and a track blocked in this country is marked, skipped and explained."""

import re
import urllib.parse

import harness as h
from harness import press, wait_for


def title_of(row_name, title):
    return row_name.startswith(title + ", ")


def playing_as(name):
    """MPRIS says Playing, with the title and artist of the row `name`."""
    def check():
        np = h.now_playing()
        if np and np["status"] == "Playing" and f"{np['title']}, {np['artist']}" == name:
            return np
        return None
    return check


class Browse(h.UiCase):

    @classmethod
    def setUpClass(cls):
        cls.app = h.shared_app()
        cls.s = h.standin()

    def test_third_stream_row_plays_and_the_queue_holds_the_stream(self):
        app = self.app
        app.go_fresh("Stream")
        rows = app.list_rows("Stream", minimum=6)
        names = [r.name for r in rows]
        stream = [it["track"]["title"] for it in
                  self.s.api("/stream", app.token, limit=20)["collection"] if it.get("track")]
        self.assertTrue(title_of(names[2], stream[2]), f"{names[2]!r} is not the stream's third")
        press(rows[2])
        wait_for(playing_as(names[2]), f"MPRIS to report Playing {names[2]!r}",
                 on_fail=app.log_tail)
        rows = app.list_rows("Stream", minimum=6)
        self.assertEqual([h.is_selected(r) for r in rows[:6]],
                         [False, False, True, False, False, False],
                         "only the playing row reports the selected state")

        app.go("Queue")
        # Headings take room: as many rows as the queue screen shows.
        queue = app.list_rows("Queue", minimum=6)
        shown = min(len(queue), len(names))
        self.assertEqual([r.name for r in queue][:shown], names[:shown],
                         "the queue is not the stream from its first row")
        self.assertTrue(h.is_selected(queue[2]), "the queue does not mark the third row playing")
        for name in ("Previous", "Next"):
            self.assertTrue(h.is_enabled(app.button(name)), f"{name} is disabled mid-queue")
        # The desktop's media controls offer the same moves.
        wait_for(lambda: h.mpris_can("CanGoNext") and h.mpris_can("CanGoPrevious"),
                 "MPRIS to offer next and previous mid-queue", on_fail=app.log_tail)
        self.assertTrue(h.mpris_can("CanSeek"))

    def test_like_from_a_row_reaches_the_service_and_unlike_undoes_it(self):
        app, s = self.app, self.s
        app.go("Stream")
        row = next(r for r in app.list_rows("Stream", minimum=6)
                   if not h.is_checked(app.row_buttons(r)["Like"]))
        name = row.name
        likes_before = s.catalogue()["likes"]
        mark = s.mark()
        press(app.row_buttons(row)["Like"])
        wait_for(lambda: h.is_checked(app.row_buttons(app.find_row("Stream", name))["Like"]),
                 "the row's heart to turn on", on_fail=app.log_tail)

        def write(method, status):
            for e in s.requests_since(mark):
                m = re.fullmatch(rf"/users/{app.user_id}/track_likes/(\d+)", e["path"])
                if m and e["method"] == method and e["status"] == status:
                    return int(m.group(1))
            return None

        track_id = wait_for(lambda: write("PUT", 201), "the like to reach the service")
        self.addCleanup(self._unlike_quietly, track_id)
        self.assertTrue(title_of(name, s.api(f"/tracks/{track_id}", app.token)["title"]),
                        f"the service liked track {track_id}, not the row {name!r}")
        liked = [it["track"]["id"] for it in s.api(f"/users/{app.user_id}/likes", app.token,
                                                   limit=5)["collection"] if it.get("track")]
        self.assertEqual(liked[0], track_id, "the service does not list the like first")
        self.assertEqual(s.catalogue()["likes"], likes_before + 1)

        # The liked list changes only when it is loaded again.
        app.go("Likes")
        app.press_button("Refresh")
        wait_for(lambda: app.list_rows("Likes")[0].name == name,
                 "the refreshed Likes screen to start with the new like", on_fail=app.log_tail)

        app.go("Stream")
        mark = s.mark()
        press(app.row_buttons(app.find_row("Stream", name))["Like"])
        wait_for(lambda: not h.is_checked(app.row_buttons(app.find_row("Stream", name))["Like"]),
                 "the row's heart to turn off", on_fail=app.log_tail)
        self.assertEqual(wait_for(lambda: write("DELETE", 200), "the unlike to reach the service"),
                         track_id)
        liked = [it["track"]["id"] for it in s.api_all(f"/users/{app.user_id}/likes", app.token)
                 if it.get("track")]
        self.assertNotIn(track_id, liked, "the service still lists the unliked track")
        self.assertEqual(s.catalogue()["likes"], likes_before)

    def test_a_preview_only_track_is_badged_with_its_whole_length_and_plays(self):
        app, s = self.app, self.s
        track_id = s.catalogue()["examples"]["preview_only"]
        record = s.api(f"/tracks/{track_id}", app.token)
        self.assertEqual(record["policy"], "SNIP")
        s.api_write("PUT", f"/users/{app.user_id}/track_likes/{track_id}", app.token)
        self.addCleanup(self._unlike_quietly, track_id)

        app.go("Likes")
        app.press_button("Refresh")
        row = wait_for(lambda: next((r for r in app.list_rows("Likes")[:1]
                                     if title_of(r.name, record["title"])), None),
                       "the refreshed Likes screen to start with the preview", on_fail=app.log_tail)
        whole = record["full_duration"] // 1000
        self.assertGreater(whole, 30)
        length = f"{whole // 3600:02}:{whole // 60 % 60:02}:{whole % 60:02}"
        self.assertEqual(row.get_description(), f"{length}, preview only")
        labels = [c.name for c in h.find_all(row, "label")]
        self.assertTrue(any(n.startswith("Preview - ") for n in labels), labels)
        self.assertIn(length, labels, "the row does not show the whole track's length")
        self.assertFalse(any(n.startswith("DRM-protected") for n in labels), labels)

        name = row.name
        press(row)
        wait_for(playing_as(name), f"MPRIS to report Playing {name!r}", on_fail=app.log_tail)
        # The player bar's badge: below every row of the list.
        lowest = max(h.extents(r).y + h.extents(r).height for r in app.list_rows("Likes"))
        wait_for(lambda: any(h.extents(b).y >= lowest for b in app.find_all(
            "label", pred=lambda a: a.name.startswith("Preview - "))),
            "the player bar's Preview badge", on_fail=app.log_tail)

    def test_a_track_blocked_in_this_country_is_marked_skipped_and_says_why(self):
        app, s = self.app, self.s
        examples = s.catalogue()["examples"]
        first, blocked, last = (examples[k] for k in ("progressive_mp3", "blocked", "hls_aac"))
        records = {i: s.api(f"/tracks/{i}", app.token) for i in (first, blocked, last)}
        self.assertEqual(records[blocked]["policy"], "BLOCK")
        self.assertEqual(records[blocked]["media"]["transcodings"], [])
        liked_before = {it["track"]["id"] for it in
                        s.api_all(f"/users/{app.user_id}/likes", app.token) if it.get("track")}
        # Liked from the last: the Likes screen then starts first, blocked, last.
        for i in (last, blocked, first):
            self._unlike_quietly(i)
            s.api_write("PUT", f"/users/{app.user_id}/track_likes/{i}", app.token)
            if i not in liked_before:
                self.addCleanup(self._unlike_quietly, i)
        app.go("Likes")
        app.press_button("Refresh")

        def top_three():
            rows = app.list_rows("Likes", minimum=3)[:3]
            if all(title_of(r.name, records[i]["title"])
                   for r, i in zip(rows, (first, blocked, last))):
                return rows
            return None

        rows = wait_for(top_three, "the refreshed Likes screen to start with the three",
                        on_fail=app.log_tail)
        why = "Not available in your country"
        badges = [[c.name for c in h.find_all(r, "label")] for r in rows]
        self.assertTrue(any(n.startswith(why) for n in badges[1]), badges[1])
        self.assertFalse(any(n.startswith(why) for n in badges[0] + badges[2]), badges)
        self.assertFalse(any(n.startswith("DRM-protected") for n in badges[1]), badges[1])

        # Pressed, it says why in the player bar, in the listener's terms.
        names = [r.name for r in rows]
        press(rows[1])
        alert = wait_for(app.player_alert, "the player bar's message", on_fail=app.log_tail)
        self.assertEqual(alert.name, f'Couldn\'t play "{records[blocked]["title"]}" by '
                                     f'{records[blocked]["user"]["username"]}: '
                                     "not available in your country")
        np = h.now_playing()
        self.assertFalse(np and f"{np['title']}, {np['artist']}" == names[1],
                         "the blocked track became current")

        # Playing on from the track before it, the queue goes past it.
        press(app.find_row("Likes", names[0]))
        wait_for(playing_as(names[0]), f"{names[0]!r} to play", on_fail=app.log_tail)
        length = int(wait_for(lambda: h.mpris("metadata", "mpris:length"),
                              "the track's length over MPRIS", on_fail=app.log_tail)) / 1e6
        h.mpris("position", f"{length - 1.5:.1f}", check=True)
        seen = set()

        def last_playing():
            np = h.now_playing()
            if np:
                seen.add(f"{np['title']}, {np['artist']}")
            return playing_as(names[2])()

        wait_for(last_playing, f"{names[2]!r} to start after {names[0]!r} ends", timeout=20,
                 on_fail=lambda: f"; seen {seen}, now {h.now_playing()}")
        self.assertNotIn(names[1], seen, "the blocked track became current")

    def test_the_stream_grows_as_it_is_scrolled_to_its_end(self):
        app, s = self.app, self.s
        first_page = s.api("/stream", app.token, limit=50, offset=0)
        self.assertTrue(first_page.get("next_href"), "the stand-in's stream has one page only")
        second = [it["track"]["title"] for it in s.api(first_page["next_href"], app.token)[
            "collection"] if it.get("track")]
        app.go("Stream")
        # Earlier scenarios may have scrolled the stream into its second page
        # already; a refresh starts it again from the first.
        mark = s.mark()
        app.press_button("Refresh")
        rows = app.list_rows("Stream", minimum=6)
        x, y = h.centre(rows[2])

        def scrolled_into_the_second_page():
            for _ in range(15):
                h.click_at(x, y, button=5)  # the wheel, downwards
            return any(title_of(r.name, t) for r in app.list_rows("Stream") for t in second)

        wait_for(scrolled_into_the_second_page, "rows of the stream's second page",
                 timeout=30, on_fail=app.log_tail)
        offsets = [urllib.parse.parse_qs(e["query"]).get("offset", ["0"])[0]
                   for e in s.requests_since(mark) if e["path"] == "/stream"]
        later = [o for o in offsets if o != "0"]
        self.assertTrue(later, "no next page was asked for")
        self.assertEqual(len(set(later)), len(later), f"a page was asked for twice: {offsets}")

    def _unlike_quietly(self, track_id):
        try:
            self.s.api_write("DELETE", f"/users/{self.app.user_id}/track_likes/{track_id}",
                             self.app.token)
        except Exception:
            pass  # already undone by the test itself

    def test_search_lists_matches_and_plays_the_chosen_result(self):
        app, s = self.app, self.s
        example = s.catalogue()["examples"]["progressive_mp3"]
        word = re.findall(r"[A-Za-z]{4,}", s.api(f"/tracks/{example}", app.token)["title"])[0]
        app.go("Search")
        field = app.wait("text", "Search SoundCloud")
        h.click_at(*h.centre(field))
        wait_for(lambda: h.is_focused(app.find("text", "Search SoundCloud")),
                 "the search field to take the keyboard")
        mark = s.mark()
        h.type_text(word)
        h.press_key("Return")
        rows = app.list_rows("Search results", minimum=3)
        names = [r.name for r in rows]
        for n in names:
            self.assertIn(word.lower(), n.lower(), f"result {n!r} does not contain {word!r}")
        searched = [urllib.parse.parse_qs(e["query"]).get("q") for e in s.requests_since(mark)
                    if e["path"].startswith("/search")]
        self.assertIn([word], searched, f"no search for {word!r} reached the service")

        # A result that plays: no DRM badge on it.
        pick = next(i for i, r in enumerate(rows) if i > 0 and not any(
            c.name.startswith("DRM-protected") for c in h.find_all(r, "label")))
        press(rows[pick])
        wait_for(playing_as(names[pick]), f"MPRIS to report Playing {names[pick]!r}",
                 on_fail=app.log_tail)
        app.go("Queue")
        queue = app.list_rows("Queue", minimum=min(len(names), 6))
        shown = min(len(queue), len(names))
        self.assertEqual([r.name for r in queue][:shown], names[:shown],
                         "the queue is not the search results")
        self.assertTrue(h.is_selected(queue[pick]))

    def _library_playlists(self):
        return [it["playlist"] for it in self.s.api_all("/me/library/all", self.app.token)
                if it.get("playlist")]

    def test_playlist_shows_its_tracks_in_its_own_order(self):
        app, s = self.app, self.s
        # Five full tracks come with a playlist, the rest as stubs fetched
        # separately in any order: eight or more rows show whether the list
        # keeps the playlist's order.
        for p in self._library_playlists():
            tracks = s.playlist_tracks(p["id"], app.token)
            if len(tracks) >= 10 and all(t is not None for t in tracks[:10]):
                break
        else:
            self.fail("no playlist in the library has ten known tracks")
        app.go(p["title"])
        rows = app.list_rows(p["title"], minimum=8)
        shown = [r.name for r in rows]
        self.assertTrue(all(title_of(n, t["title"]) for n, t in zip(shown, tracks)),
                        f"{p['title']!r} shows {shown}, not "
                        f"{[t['title'] for t in tracks[:len(shown)]]}")

    def test_track_end_starts_the_next_by_itself_skipping_drm_only(self):
        app, s = self.app, self.s
        # A playlist where a playable track is followed by a DRM-only one and
        # then a playable one, all on screen.
        found = None
        for p in self._library_playlists():
            kinds = [h.playability(t) for t in s.playlist_tracks(p["id"], app.token)]
            for k in range(1, min(len(kinds) - 1, 10)):
                if kinds[k - 1] == "full" and kinds[k] == "drm" and kinds[k + 1] == "full":
                    found = (p, k)
                    break
            if found:
                break
        self.assertIsNotNone(found, "no playlist has a DRM-only track between playable ones")
        p, k = found
        app.go(p["title"])
        rows = app.list_rows(p["title"], minimum=k + 2)
        before, drm, after = (r.name for r in rows[k - 1:k + 2])
        self.assertTrue(any(c.name.startswith("DRM-protected") for c in
                            h.find_all(rows[k], "label")), f"{drm!r} shows no DRM badge")
        press(rows[k - 1])
        wait_for(playing_as(before), f"{before!r} to play", on_fail=app.log_tail)
        # The length follows the title once the stream has told it.
        length = int(wait_for(lambda: h.mpris("metadata", "mpris:length"),
                              "the track's length over MPRIS", on_fail=app.log_tail)) / 1e6
        h.mpris("position", f"{length - 1.5:.1f}", check=True)

        seen, banners = set(), []

        def next_playing():
            np = h.now_playing()
            if np:
                seen.add(f"{np['title']}, {np['artist']}")
            alert = app.find("alert")
            if alert is not None:
                banners.append(alert.name)
            return playing_as(after)()

        wait_for(next_playing, f"{after!r} to start after {before!r} ends", timeout=20,
                 on_fail=app.log_tail)
        self.assertNotIn(drm, seen, "the DRM-only track became current")
        self.assertEqual(banners, [], "skipping the DRM-only track showed an error")
        rows = app.list_rows(p["title"], minimum=k + 2)
        self.assertTrue(h.is_selected(rows[k + 1]), f"{after!r} is not marked as playing")
