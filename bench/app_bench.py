"""The whole application as a person feels it, against references measured in
the same run: start-up to the first frame (and to the stream's rows) with a
restored 200-track queue and a signed-in keyring, against a minimal Qt Quick
window; resident memory with 10,000 likes listed, against the same window;
CPU while playing with the window shown and hidden, against
`gst-launch-1.0 playbin` on the same stream; scrolling the 10,000 likes
with the Down key against a bare ListView of as many text rows (Qt Quick's
own frame timing); the frame work of a position tick with a track's
waveform and comments shown, against the plain slider of a track without a
waveform; and a soak of 500 track changes (resident memory, threads and open
files after warm-up, the artwork and waveform caches against their caps). Run it inside the private
desktop session the UI tests use (`./run bench` does):

    e2e/ui/ui_session.sh python3 bench/app_bench.py --app build/release/app/tolvena \
        --standin build/release/standin/tolvena-standin \
        --minimal build/release/bench/minimal_window --work build/release/bench/app
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e" / "ui"))

import harness as h  # noqa: E402
from harness import wait_for  # noqa: E402

RUNS = 5
LIKES = 10_000
CPU_SECONDS = 15
SOAK_CHANGES = 500
SOAK_WARM_UP = 100
SOAK_SAMPLE_EVERY = 25
ARTWORK_CAP_MIB = 128
WAVEFORM_CAP_MIB = 16
TICK_SECONDS = 30
SCROLL_ROWS = 10_000
KEY_INTERVAL_S = 0.004
# Qt Quick's own account of each frame: polish, sync, render and swap.
# Each frame's work, from its update request to its swap, in microseconds:
# the application logs it and the bare list prints it the same way.
FRAME_ENV = {"TOLVENA_FRAME_TIMES": "1"}
FRAME_LINE = re.compile(r"frame work (\d+) us")
CLK_TCK = os.sysconf("SC_CLK_TCK")

# What every process here renders with: the same as the UI tests.
RENDER_ENV = {"QT_QUICK_BACKEND": "software", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}


def memory_mib(pid):
    """(resident, proportional) set size in MiB, from the kernel's rollup."""
    rss = pss = 0
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith("Rss:"):
            rss = int(line.split()[1])
        elif line.startswith("Pss:"):
            pss = int(line.split()[1])
    return rss / 1024, pss / 1024


def largest_mappings(pid, count=10):
    """Resident MiB by what is mapped (a library, the heap, anonymous memory),
    largest first: where the memory is."""
    sizes, name = {}, None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        parts = line.split()
        if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
            name = parts[5] if len(parts) > 5 else "[anonymous]"
            name = os.path.basename(name) if name.startswith("/") else name
        elif parts and parts[0] == "Rss:":
            sizes[name] = sizes.get(name, 0) + int(parts[1])
    top = sorted(sizes.items(), key=lambda kv: -kv[1])[:count]
    return ", ".join(f"{n} {kb / 1024:.1f}" for n, kb in top)


def threads_and_files(pid):
    status = Path(f"/proc/{pid}/status").read_text()
    threads = int(re.search(r"^Threads:\s+(\d+)", status, re.M).group(1))
    return threads, len(os.listdir(f"/proc/{pid}/fd"))


def slope(points):
    """Least-squares slope of (x, y) points."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx else 0.0


def dir_mib(path):
    return sum(f.stat().st_size for f in Path(path).glob("*") if f.is_file()) / 2**20


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def press_down(times):
    """The Down key `times` times, a few milliseconds apart: faster than
    frames, so every frame has scrolling to do."""
    for _ in range(times):
        h._key_event(h.KEYSYMS["Down"], h.pyatspi.KEY_PRESSRELEASE)
        time.sleep(KEY_INTERVAL_S)
    time.sleep(2)  # the last keys and frames land


def cpu_seconds(pid):
    """User and system time of every thread of `pid` so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def thread_cpu_seconds(pid):
    """{(thread id, name): user and system time so far} of every thread of `pid`."""
    out = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            stat = (task / "stat").read_text()
        except OSError:
            continue  # ended meanwhile
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat.rsplit(")", 1)[1].split()
        out[(task.name, name)] = (int(fields[11]) + int(fields[12])) / CLK_TCK
    return out


def cpu_share(pid, seconds=CPU_SECONDS, by_thread=None):
    """CPU time over wall time, as a share of one core. With `by_thread` a
    label, also prints the threads that used the most, by name."""
    threads0 = thread_cpu_seconds(pid) if by_thread else {}
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - t0
    share = (cpu_seconds(pid) - c0) / wall
    if by_thread:
        used = {}
        for key, secs in thread_cpu_seconds(pid).items():
            used[key[1]] = used.get(key[1], 0.0) + secs - threads0.get(key, 0.0)
        top = sorted(used.items(), key=lambda kv: -kv[1])[:6]
        print(f"{by_thread}, by thread (% of a core): " +
              ", ".join(f"{name} {100 * secs / wall:.2f}" for name, secs in top if secs > 0))
    return share


def ratio_line(label, ours, ref, unit, goal=None, slack=0.0, precision=1):
    ratio = ours / ref if ref else float("inf")
    verdict = ""
    if goal is not None:
        met = ours <= goal * ref + slack
        limit = f"{goal:.2f}x" + (f" + {slack:.0f} {unit}" if slack else "")
        verdict = f", goal at most {limit}: {'met' if met else 'MISSED'}"
    print(f"{label}: {ours:.{precision}f} {unit} vs {ref:.{precision}f} {unit}: {ratio:.2f}x"
          f"{verdict}", flush=True)


class Bench:
    def __init__(self, args):
        self.args = args
        work = Path(args.work).resolve()
        shutil.rmtree(work / "profiles", ignore_errors=True)
        (work / "profiles").mkdir(parents=True, exist_ok=True)
        self.work = work
        h.CONFIG["app"] = str(Path(args.app).resolve())
        self.s = h.Standin(str(Path(args.standin).resolve()), work / "standin-state",
                           work / "standin.log").start()
        self.s.admin("POST", "/catalogue",
                     {"tracks": 12_000, "likes": LIKES, "hidden_per_mille": 0})
        token = self.s.issue_token()
        self.token, self.user_id = token["token"], token["user_id"]
        self.app = h.App(self.s, work / "profiles" / "bench", name="bench",
                         extra_env=RENDER_ENV)
        self.app.write_token(self.token)
        self.current = self.pick_long_playable_like()
        self.write_queue()

    def pick_long_playable_like(self):
        """A liked track of at least 40 s whose first rendition is a whole
        progressive one: both sides of the CPU figure play the same file."""
        page = self.s.api(f"/users/{self.user_id}/likes", self.token, limit=200)
        for item in page["collection"]:
            t = item.get("track")
            if not t or t["duration"] < 40_000:
                continue
            codings = t["media"]["transcodings"]
            if codings and codings[0]["format"]["protocol"] == "progressive" \
                    and not codings[0]["snipped"]:
                return t
        raise RuntimeError("no liked track of 40 s with a progressive rendition first")

    def write_queue(self):
        if not hasattr(self, "liked_ids"):
            likes = self.s.api(f"/users/{self.user_id}/likes", self.token, limit=250)
            self.liked_ids = [it["track"]["id"] for it in likes["collection"] if it.get("track")]
        ids = [self.current["id"]] + [i for i in self.liked_ids if i != self.current["id"]][:199]
        self.app.config_dir.mkdir(parents=True, exist_ok=True)
        self.app.state_file.write_text(json.dumps({
            "queue_ids": ids, "current_index": 0, "current_track_id": ids[0], "pos_ms": 0}))
        self.queue_len = len(ids)

    def stream_url(self):
        t = self.s.api(f"/tracks/{self.current['id']}", self.token)
        coding = t["media"]["transcodings"][0]
        return self.s.api(coding["url"], self.token,
                          track_authorization=t["track_authorization"])["url"]

    def log_mark(self, text):
        found = re.search(text + r" ([0-9.]+) ms", self.app.log_path().read_text(errors="replace"))
        return float(found.group(1)) if found else None

    # ---- start-up

    def app_startup(self):
        self.app.start(wait_window=False)
        rows = wait_for(lambda: self.log_mark("startup: stream rows shown"),
                        "the stream's rows", timeout=60, on_fail=self.app.log_tail)
        frame = self.log_mark("startup: first frame")
        self.app.stop()
        self.write_queue()  # as it was: the stop saved the same queue
        return frame, rows

    def minimal_startup(self, *flags):
        env = dict(os.environ, **RENDER_ENV)
        p = subprocess.Popen([self.args.minimal, *flags], env=env, stdout=subprocess.PIPE,
                             text=True)
        try:
            line = p.stdout.readline()
            found = re.search(r"first frame ([0-9.]+) ms", line)
            if not found:
                raise RuntimeError(f"the minimal window printed {line!r}")
            return float(found.group(1)), p
        except BaseException:
            p.kill()
            raise

    def startup(self):
        self.app_startup()  # the keyring migration, caches
        self.minimal_startup()[1].kill()
        app_frames, app_rows, ref, shared = [], [], [], []
        for _ in range(RUNS):
            frame, rows = self.app_startup()
            app_frames.append(frame)
            app_rows.append(rows)
            for flags, into in (((), ref), (("--share-opengl-contexts",), shared)):
                ms, p = self.minimal_startup(*flags)
                p.kill()
                p.wait()
                into.append(ms)
        print(f"start-up runs (ms): app first frame {app_frames}, stream rows {app_rows}, "
              f"minimal window {ref}, minimal window with the shared OpenGL context {shared}")
        ratio_line(f"start-up to the first frame, {self.queue_len}-track queue restored, "
                   "signed in (median)", statistics.median(app_frames),
                   statistics.median(ref), "ms", goal=2.0)
        ratio_line("start-up until the stream shows its rows (median), against the minimal "
                   "window's first frame", statistics.median(app_rows),
                   statistics.median(ref), "ms")

    # ---- memory and CPU, in one run of the app

    def memory_and_cpu(self):
        app = self.app.start()
        app.go("Likes")
        wait_for(lambda: re.search(r"fetch_all_likes: \d+ items across",
                                   app.log_path().read_text(errors="replace")),
                 "the likes to load", timeout=120, on_fail=app.log_tail)
        app.list_rows("Likes", minimum=5)
        time.sleep(5)  # idle: artwork fetched, caches settled
        rss, pss = memory_mib(app.proc.pid)
        print(f"app resident MiB by mapping: {largest_mappings(app.proc.pid)}")
        _, p = self.minimal_startup()
        time.sleep(5)
        ref_rss, ref_pss = memory_mib(p.pid)
        print(f"minimal window resident MiB by mapping: {largest_mappings(p.pid)}")
        p.kill()
        p.wait()
        _, p = self.minimal_startup("--share-opengl-contexts")
        time.sleep(5)
        shared_rss, _ = memory_mib(p.pid)
        p.kill()
        p.wait()
        print(f"the minimal window with the shared OpenGL context: {shared_rss:.1f} MiB resident")
        print(f"memory: app {rss:.1f} MiB resident, {pss:.1f} MiB proportional; minimal "
              f"window {ref_rss:.1f} MiB resident, {ref_pss:.1f} MiB proportional")
        ratio_line(f"resident memory idle, {LIKES:,} likes listed", rss, ref_rss, "MiB",
                   goal=1.5, slack=25)
        ratio_line(f"proportional set size idle, {LIKES:,} likes listed", pss, ref_pss, "MiB")

        h.mpris("play", check=True)
        wait_for(lambda: (h.now_playing() or {}).get("status") == "Playing",
                 "the restored track to play", on_fail=app.log_tail)
        time.sleep(2)
        visible = cpu_share(app.proc.pid, by_thread="CPU while playing, window shown")
        h.x11().close_windows_of(app.proc.pid)
        time.sleep(2)
        hidden = cpu_share(app.proc.pid, by_thread="CPU while playing, window hidden")
        playing = (h.now_playing() or {}).get("status") == "Playing"
        app.stop()
        if not playing:
            raise RuntimeError("the track stopped before the CPU was measured")

        gst = subprocess.Popen(["gst-launch-1.0", "-q", "playbin", f"uri={self.stream_url()}",
                                "audio-sink=fakesink sync=true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2)
            ref = cpu_share(gst.pid, by_thread="gst-launch-1.0 playbin")
        finally:
            gst.kill()
            gst.wait()
        unit = "% of a core"
        ratio_line("CPU while playing, window shown with the position ticking",
                   100 * visible, 100 * ref, unit, goal=2.0)
        ratio_line("CPU while playing, window hidden", 100 * hidden, 100 * ref, unit, goal=1.2)

    # ---- a soak of track changes

    def track_id(self):
        return h.mpris("metadata", "mpris:trackid")

    def soak(self):
        """500 track changes through the likes (10,000 long): skips, and every
        25th a track let to end (sought to just before its end)."""
        app = self.app.start()
        app.go("Likes")
        h.press(app.list_rows("Likes", minimum=3)[0])
        wait_for(lambda: (h.now_playing() or {}).get("status") == "Playing",
                 "the first like to play", timeout=30, on_fail=app.log_tail)
        samples = []
        for change in range(1, SOAK_CHANGES + 1):
            before = self.track_id()
            # A chosen track that cannot play (blocked in the catalogue)
            # stays chosen with its error, as a person would see: then next again.
            for attempt in range(3):
                length = h.mpris("metadata", "mpris:length")
                if change % 25 == 0 and attempt == 0 and length and length.isdigit() \
                        and int(length) > 2_000_000:
                    h.mpris("position", str(int(length) / 1e6 - 1.0))
                else:
                    h.mpris("next")
                if h.wait_for_optional(lambda: self.track_id() not in (None, before), 10):
                    break
            else:
                raise RuntimeError(f"track change {change} did not happen{app.log_tail()}")
            if change % SOAK_SAMPLE_EVERY == 0:
                rss, _ = memory_mib(app.proc.pid)
                threads, files = threads_and_files(app.proc.pid)
                samples.append((change, rss, threads, files))
        artwork = dir_mib(self.app.profile / "cache" / "tolvena" / "artwork")
        waveforms = dir_mib(self.app.profile / "cache" / "tolvena" / "waveforms")
        app.stop()
        after = [s for s in samples if s[0] > SOAK_WARM_UP]
        rss_slope = slope([(c, r) for c, r, _, _ in after]) * 100
        late = [s for s in samples if s[0] > SOAK_CHANGES - 200]
        late_slope = slope([(c, r) for c, r, _, _ in late]) * 100
        print("soak samples (change, resident MiB, threads, open files): "
              + ", ".join(f"({c}, {r:.1f}, {t}, {f})" for c, r, t, f in samples))
        grew = lambda i: max(s[i] for s in after) - after[0][i]  # noqa: E731
        print(f"soak of {SOAK_CHANGES} track changes after {SOAK_WARM_UP} to warm up: resident "
              f"memory {rss_slope:+.2f} MiB per 100 changes ({late_slope:+.2f} over the last "
              f"200), threads {grew(2):+d}, open files "
              f"{grew(3):+d} at most; artwork cache {artwork:.1f} MiB "
              f"(cap {ARTWORK_CAP_MIB} MiB: {'within' if artwork <= ARTWORK_CAP_MIB else 'OVER'}); "
              f"waveform cache {waveforms:.1f} MiB (cap {WAVEFORM_CAP_MIB} MiB: "
              f"{'within' if waveforms <= WAVEFORM_CAP_MIB else 'OVER'})",
              flush=True)

    # ---- the seek bar: frame work per position tick, waveform against plain slider

    def long_track(self, **query):
        """A playable track of at least 60 s whose first rendition is a whole
        progressive one, among the catalogue's tracks matching `query`."""
        listing = self.s.admin("GET", "/catalogue/tracks?" + urllib.parse.urlencode(query))
        for entry in listing["tracks"][:200]:
            t = self.s.api(f"/tracks/{entry['id']}", self.token)
            codings = t["media"]["transcodings"]
            if t["duration"] >= 60_000 and t["policy"] == "ALLOW" and codings \
                    and codings[0]["format"]["protocol"] == "progressive" \
                    and not codings[0]["snipped"]:
                return t
        raise RuntimeError(f"no long playable track with {query}")

    def tick_frames(self, app, seconds):
        """Frame work (ms) of the frames drawn over `seconds` of playback."""
        start = len(app.log_path().read_text(errors="replace"))
        time.sleep(seconds)
        return [float(v) / 1000 for v in FRAME_LINE.findall(
            app.log_path().read_text(errors="replace")[start:])]

    def seek_bar(self):
        """One run of the application, the pointer away from the window: a
        track with a waveform and comments plays, then one without a
        waveform (the plain slider); each frame there is a position tick."""
        waved = self.long_track(waveform="json", comments="some")
        plain = self.long_track(waveform="none")
        app = h.App(self.s, self.work / "profiles" / "seek", name="seek",
                    extra_env=dict(RENDER_ENV, **FRAME_ENV))
        app.write_token(self.token)
        app.config_dir.mkdir(parents=True, exist_ok=True)
        app.state_file.write_text(json.dumps({
            "queue_ids": [waved["id"], plain["id"]], "current_index": 0,
            "current_track_id": waved["id"], "pos_ms": 0}))
        app.start()
        h.move_pointer(1, 1)
        mark = self.s.mark()
        wait_for(lambda: h.mpris("status") is not None, "the app's MPRIS name",
                 on_fail=app.log_tail)
        wait_for(lambda: h.mpris("metadata", "xesam:title") == waved["title"],
                 "the restored queue", on_fail=app.log_tail)
        h.mpris("play", check=True)
        wait_for(lambda: (h.now_playing() or {}).get("status") == "Playing",
                 "the track with a waveform to play", on_fail=app.log_tail)
        key = waved["waveform_url"].rsplit("/", 1)[-1]
        wait_for(lambda: any(r["path"].endswith(key)
                             for r in self.s.requests_since(mark, origin="waves")),
                 "its waveform to be fetched", on_fail=app.log_tail)
        time.sleep(3)  # drawn, comments placed
        waveform = self.tick_frames(app, TICK_SECONDS)
        h.mpris("next", check=True)
        wait_for(lambda: h.mpris("metadata", "xesam:title") == plain["title"],
                 "the track without a waveform to play", on_fail=app.log_tail)
        time.sleep(3)
        slider = self.tick_frames(app, TICK_SECONDS)
        app.stop()
        if len(waveform) < 20 or len(slider) < 20:
            raise RuntimeError(f"too few frames: waveform {len(waveform)}, slider {len(slider)}")
        print(f"position ticks over {TICK_SECONDS} s: {len(waveform)} frames with the waveform "
              f"and comments (track {waved['id']}), {len(slider)} with the plain slider "
              f"(track {plain['id']})")
        print(f"frame work (ms): waveform median {statistics.median(waveform):.2f}, 99th "
              f"{percentile(waveform, 99):.2f}; plain slider median "
              f"{statistics.median(slider):.2f}, 99th {percentile(slider, 99):.2f}")
        ratio_line("frame work per position tick, waveform and comments shown against the plain "
                   "slider (median)", statistics.median(waveform), statistics.median(slider),
                   "ms", goal=1.2, precision=2)

    # ---- scrolling the likes, against a bare list

    def scroll(self):
        app = h.App(self.s, self.work / "profiles" / "scroll", name="scroll",
                    extra_env=dict(RENDER_ENV, **FRAME_ENV,
                                   TOLVENA_LOG="info,tolvena_core=debug,tolvena_app::qt=debug"))
        app.write_token(self.token)
        app.start()
        app.go("Likes")
        wait_for(lambda: re.search(r"fetch_all_likes: \d+ items across",
                                   app.log_path().read_text(errors="replace")),
                 "the likes to load", timeout=120, on_fail=app.log_tail)
        rows = app.list_rows("Likes", minimum=5)
        likes = app.find("list", "Likes")
        h.move_pointer(*h.centre(rows[2]))
        likes.queryComponent().grabFocus()
        wait_for(lambda: h.is_focused(app.find("list", "Likes")), "the likes to take the keys")
        time.sleep(3)  # artwork of the first rows settled
        start = len(app.log_path().read_text(errors="replace"))
        press_down(SCROLL_ROWS)
        ours = [float(v) / 1000 for v in FRAME_LINE.findall(app.log_path().read_text(
            errors="replace")[start:])]
        last = app.list_rows("Likes")[-1].name
        app.stop()

        env = dict(os.environ, **RENDER_ENV, **FRAME_ENV)
        log_path = self.work / "minimal-list.log"
        with open(log_path, "w") as log:
            p = subprocess.Popen([self.args.minimal, "--list", str(SCROLL_ROWS)], env=env,
                                 stdout=subprocess.PIPE, stderr=log, text=True)
            try:
                p.stdout.readline()  # its first frame
                time.sleep(1)
                # A click gives the window the keyboard, as the application's
                # list got it by the accessibility focus.
                h.click_at(500, 300)
                time.sleep(1)
                start = log_path.stat().st_size
                press_down(SCROLL_ROWS)
            finally:
                p.kill()
                p.wait()
        ref = [float(v) / 1000 for v in FRAME_LINE.findall(
            log_path.read_text(errors="replace")[start:])]
        if len(ours) < 50 or len(ref) < 50:
            raise RuntimeError(f"too few frames: ours {len(ours)}, bare list {len(ref)}")
        print(f"scrolling {SCROLL_ROWS:,} likes with Down: {len(ours)} frames (last row shown: "
              f"{last!r}); the bare list: {len(ref)} frames")
        print(f"frame work (ms): ours median {statistics.median(ours):.2f}, 99th "
              f"{percentile(ours, 99):.2f}; bare list median {statistics.median(ref):.2f}, 99th "
              f"{percentile(ref, 99):.2f}")
        ratio_line("scrolling 10,000 likes, median frame work",
                   statistics.median(ours), statistics.median(ref), "ms", precision=2)
        ratio_line("scrolling 10,000 likes, 99th percentile frame work",
                   percentile(ours, 99), percentile(ref, 99), "ms", goal=1.5, precision=2)

    def stop(self):
        self.app.stop()
        self.s.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--minimal", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", choices=["startup", "memory", "scroll", "seekbar", "soak"],
                        help="one of the measurements")
    args = parser.parse_args()
    bench = Bench(args)
    try:
        if args.only in (None, "startup"):
            bench.startup()
        if args.only in (None, "memory"):
            bench.memory_and_cpu()
        if args.only in (None, "scroll"):
            bench.scroll()
        if args.only in (None, "seekbar"):
            bench.seek_bar()
        if args.only in (None, "soak"):
            bench.soak()
    finally:
        bench.stop()


if __name__ == "__main__":
    main()
