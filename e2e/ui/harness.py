"""Drives the real `tolvena` window from outside, as a screen reader or a
person would: the accessibility tree over AT-SPI, synthesized keys and
clicks through the X server, MPRIS through playerctl, and the stand-in's
admin routes for what the service saw.

Runs inside ui_session.sh (Xvfb, a private D-Bus session with an unlocked
keyring and the accessibility bus). Nothing here sleeps for a result: every
wait polls a named condition until a deadline.
"""

import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import ssl
import subprocess
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

import pyatspi

# Filled in by run_suite.py (or tour.py) from the command line.
CONFIG = {
    "app": None,
    "standin": None,
    "standin_state": None,
    "artifacts": None,
}

SERVICE = "io.vardell.tolvena"
TOKEN_ACCOUNT = "soundcloud_oauth_token"


class WaitTimeout(AssertionError):
    pass


def wait_for(condition, what, timeout=15.0, interval=0.1, on_fail=None):
    """Polls `condition` until it returns something truthy and returns that.
    Exceptions from AT-SPI while the tree changes count as "not yet"."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except AssertionError:
            raise
        except Exception as e:  # a node that vanished mid-walk, a busy bus
            last_error = e
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            extra = on_fail() if on_fail else ""
            raise WaitTimeout(f"timed out after {timeout:.0f} s waiting for {what}{detail}{extra}")
        time.sleep(interval)


def wait_for_optional(condition, timeout):
    """Like wait_for, but None instead of a failure at the deadline."""
    try:
        return wait_for(condition, "an optional condition", timeout=timeout)
    except WaitTimeout:
        return None


def _die_with_parent():
    """Runs in the child before exec: a killed test run (a CTest timeout)
    takes its stand-in and app with it."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


# ---------------------------------------------------------------- stand-in


class Standin:
    """One tolvena-standin on free loopback ports for the whole run."""

    def __init__(self, binary, state_dir, log_path):
        self.binary = binary
        self.state_dir = Path(state_dir)
        self.log_path = Path(log_path)
        self.env = {}
        self.proc = None
        self._ctx = None
        self._client_id = None

    def start(self):
        self.state_dir.mkdir(parents=True, exist_ok=True)
        self._log = open(self.log_path, "w")
        # Every origin on HTTPS, media too, as the service serves it: the app
        # trusts the stand-in's authority (TOLVENA_CA_BUNDLE) for all of them.
        self.proc = subprocess.Popen(
            [self.binary, "--port", "0", "--state-dir", str(self.state_dir)],
            stdout=subprocess.PIPE, stderr=self._log, text=True, preexec_fn=_die_with_parent)
        lines = []

        def read():
            for line in self.proc.stdout:
                line = line.strip()
                lines.append(line)
                if line == "ready":
                    return

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        # The first start in a state directory generates the media (tens of seconds).
        reader.join(timeout=180)
        if "ready" not in lines:
            self.stop()
            raise RuntimeError(f"the stand-in did not become ready; it printed {lines}")
        for line in lines:
            if line.startswith("TOLVENA_") and "=" in line:
                key, value = line.split("=", 1)
                self.env[key] = value
        self._ctx = ssl.create_default_context(cafile=self.env["TOLVENA_CA_BUNDLE"])
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def _request(self, url, method="GET", body=None, headers=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(url, data=data, method=method, headers=headers or {})
        with urllib.request.urlopen(req, context=self._ctx, timeout=30) as res:
            text = res.read().decode()
        return json.loads(text) if text else None

    def admin(self, method, path, body=None):
        return self._request(self.env["TOLVENA_STANDIN_ADMIN"] + path, method, body)

    def issue_token(self):
        return self.admin("POST", "/token", {})

    def catalogue(self):
        return self.admin("GET", "/catalogue")

    def client_id(self):
        return self.admin("GET", "/client-id")["client_id"]

    def requests_since(self, seq=0, origin="api"):
        """The request log after `seq`, oldest first."""
        out = []
        while True:
            q = urllib.parse.urlencode({"since": seq, "origin": origin, "limit": 5000})
            page = self.admin("GET", f"/requests?{q}")
            if not page["requests"]:
                return out
            out.extend(page["requests"])
            seq = page["last_seq"]

    def mark(self):
        """The newest request's sequence number: a bookmark in the log."""
        entries = self.requests_since(0, origin="")
        return entries[-1]["seq"] if entries else 0

    def add_fault(self, **rule):
        return self.admin("POST", "/faults", rule)

    def clear_faults(self):
        self.admin("DELETE", "/faults")

    def api(self, path, token, **query):
        """The service's API as the app sees it, for the expected values."""
        query["client_id"] = self.client_id()
        base = "" if path.startswith("https://") else self.env["TOLVENA_API_BASE"]
        sep = "&" if "?" in path else "?"
        url = base + path + sep + urllib.parse.urlencode(query)
        return self._request(url, headers={"Authorization": "OAuth " + token})

    def api_write(self, method, path, token):
        url = (self.env["TOLVENA_API_BASE"] + path + "?" +
               urllib.parse.urlencode({"client_id": self.client_id()}))
        return self._request(url, method, headers={"Authorization": "OAuth " + token})

    def api_all(self, path, token, limit=200):
        """Every item of a paged collection, following next_href."""
        items, page = [], self.api(path, token, limit=limit)
        while True:
            items.extend(page.get("collection", []))
            nxt = page.get("next_href")
            if not nxt:
                return items
            page = self.api(nxt, token)

    def tracks_by_id(self, ids, token):
        out = {}
        ids = list(ids)
        for i in range(0, len(ids), 50):
            for t in self.api("/tracks", token, ids=",".join(map(str, ids[i:i + 50]))):
                out[t["id"]] = t
        return out

    def playlist_tracks(self, playlist_id, token):
        """A playlist's tracks in its own order, full records (None for an
        id the service no longer knows)."""
        ids = [t["id"] for t in self.api(f"/playlists/{playlist_id}", token)["tracks"]]
        full = self.tracks_by_id(ids, token)
        return [full.get(i) for i in ids]


def playability(track):
    """'full', 'preview', 'drm' (encrypted renditions only) or 'none'."""
    if track is None:
        return "none"
    tcs = (track.get("media") or {}).get("transcodings") or []
    if not tcs:
        return "none"
    if all("encrypted" in tc["format"]["protocol"] for tc in tcs):
        return "drm"
    if any(not tc.get("snipped") and "encrypted" not in tc["format"]["protocol"] for tc in tcs):
        return "full"
    return "preview"


# ---------------------------------------------------------------- X server


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


class X11:
    """The few X calls a window manager would make: find a client's windows,
    ask one to close, and map key names to key codes for synthesized keys."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.POINTER(_XEvent)]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XKeycodeToKeysym.restype = ctypes.c_ulong
        self.lib.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        self.lib.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
            ctypes.POINTER(ctypes.c_uint)]
        self.lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        self.lib.XFree.argtypes = [ctypes.c_void_p]
        self.dpy = self.lib.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the X display")
        self.root = self.lib.XDefaultRootWindow(self.dpy)

    def atom(self, name):
        return self.lib.XInternAtom(self.dpy, name.encode(), 0)

    def keycode(self, keysym):
        return self.lib.XKeysymToKeycode(self.dpy, keysym)

    def shifted(self, keysym):
        """Whether the key that makes `keysym` needs Shift for it ("@", "A")."""
        code = self.keycode(keysym)
        return self.lib.XKeycodeToKeysym(self.dpy, code, 0) != keysym and \
            self.lib.XKeycodeToKeysym(self.dpy, code, 1) == keysym

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(kids), ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            self.lib.XFree(kids)
        return out

    def _pid(self, window):
        actual, fmt = ctypes.c_ulong(), ctypes.c_int()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self.lib.XGetWindowProperty(
            self.dpy, window, self.atom("_NET_WM_PID"), 0, 1, 0, 6,  # XA_CARDINAL
            ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
            ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if n.value else None
        self.lib.XFree(data)
        return pid

    def windows_of(self, pid):
        return [w for w in self._children(self.root) if self._pid(w) == pid]

    def close_windows_of(self, pid):
        """Sends WM_DELETE_WINDOW, as the window manager's close button does."""
        wins = self.windows_of(pid)
        protocols, delete = self.atom("WM_PROTOCOLS"), self.atom("WM_DELETE_WINDOW")
        for w in wins:
            ev = _XEvent()
            ev.xclient.type = 33  # ClientMessage
            ev.xclient.window = w
            ev.xclient.message_type = protocols
            ev.xclient.format = 32
            ev.xclient.data[0] = delete
            ev.xclient.data[1] = 0  # CurrentTime
            self.lib.XSendEvent(self.dpy, w, 0, 0, ctypes.byref(ev))
        self.lib.XFlush(self.dpy)
        return len(wins)


_x11 = None


def x11():
    global _x11
    if _x11 is None:
        _x11 = X11()
    return _x11


KEYSYMS = {
    "Return": 0xff0d, "Tab": 0xff09, "Escape": 0xff1b, "space": 0x20, "BackSpace": 0xff08,
    "Left": 0xff51, "Up": 0xff52, "Right": 0xff53, "Down": 0xff54, "Home": 0xff50,
    "End": 0xff57, "Control_L": 0xffe3, "Shift_L": 0xffe1, "Alt_L": 0xffe9,
    "Delete": 0xffff, "Menu": 0xff67, "F10": 0xffc7,
}


def _key_event(keysym, kind):
    code = x11().keycode(keysym)
    pyatspi.Registry.generateKeyboardEvent(code, None, kind)


def press_key(name, modifiers=()):
    """One key, with modifiers held, synthesized through the X server."""
    mods = [KEYSYMS[m] for m in modifiers]
    for m in mods:
        _key_event(m, pyatspi.KEY_PRESS)
    sym = KEYSYMS.get(name, ord(name) if len(name) == 1 else None)
    if sym is None:
        raise ValueError(f"no keysym for {name!r}")
    _key_event(sym, pyatspi.KEY_PRESSRELEASE)
    for m in reversed(mods):
        _key_event(m, pyatspi.KEY_RELEASE)
    time.sleep(0.05)  # lets the X server deliver before the next key


def type_text(text):
    """Printable ASCII, key by key, with Shift where the keyboard needs it."""
    for ch in text:
        press_key(ch, modifiers=("Shift_L",) if x11().shifted(ord(ch)) else ())


def click_at(x, y, button=1):
    pyatspi.Registry.generateMouseEvent(int(x), int(y), f"b{button}c")


def move_pointer(x, y):
    pyatspi.Registry.generateMouseEvent(int(x), int(y), "abs")


def drag(x0, y0, x1, y1, steps=8):
    """The first button pressed at one point, moved in steps, let go at another."""
    move_pointer(x0, y0)
    pyatspi.Registry.generateMouseEvent(int(x0), int(y0), "b1p")
    for i in range(1, steps + 1):
        time.sleep(0.03)
        move_pointer(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
    time.sleep(0.05)
    pyatspi.Registry.generateMouseEvent(int(x1), int(y1), "b1r")


# ---------------------------------------------------------------- AT-SPI


def role(acc):
    return acc.getRoleName()


def states(acc):
    return acc.getState()


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def centre(acc):
    e = extents(acc)
    return e.x + e.width // 2, e.y + e.height // 2


def actions(acc):
    try:
        a = acc.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def do_action(acc, name):
    a = acc.queryAction()
    for i in range(a.nActions):
        if a.getName(i) == name:
            return a.doAction(i)
    raise AssertionError(f"{describe(acc)} offers no {name!r} action (it has {actions(acc)})")


def press(acc):
    """The screen reader's Press: what a blind person uses on any button."""
    return do_action(acc, "Press")


def is_checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def is_selected(acc):
    return acc.getState().contains(pyatspi.STATE_SELECTED)


def is_enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def is_focused(acc):
    return acc.getState().contains(pyatspi.STATE_FOCUSED)


def describe(acc):
    try:
        return f"{role(acc)} {acc.name!r}"
    except Exception:
        return "<gone>"


def walk(acc, only_showing=True):
    """Every descendant, depth first; hidden subtrees are skipped."""
    try:
        n = acc.childCount
    except Exception:
        return
    for i in range(n):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        if only_showing and not showing(child):
            continue
        yield child
        yield from walk(child, only_showing)


def find_all(root, role_name=None, name=None, only_showing=True, pred=None):
    out = []
    for acc in walk(root, only_showing):
        try:
            if role_name is not None and role(acc) != role_name:
                continue
            if name is not None and acc.name != name:
                continue
            if pred is not None and not pred(acc):
                continue
        except Exception:
            continue
        out.append(acc)
    return out


def find(root, role_name=None, name=None, only_showing=True, pred=None):
    for acc in walk(root, only_showing):
        try:
            if role_name is not None and role(acc) != role_name:
                continue
            if name is not None and acc.name != name:
                continue
            if pred is not None and not pred(acc):
                continue
        except Exception:
            continue
        return acc
    return None


def dump(root, depth=0, only_showing=True):
    lines = []
    for i in range(root.childCount):
        try:
            child = root.getChildAtIndex(i)
            if only_showing and not showing(child):
                continue
            lines.append("  " * depth + f"{role(child)} {child.name!r} {actions(child)}")
            lines.extend(dump(child, depth + 1, only_showing))
        except Exception:
            continue
    return lines


# ---------------------------------------------------------------- MPRIS


def mpris_name():
    """The app's MPRIS bus name on the session bus (any instance suffix)."""
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                       capture_output=True, text=True, timeout=10, check=True)
    for line in r.stdout.splitlines():
        name = line.strip().removeprefix("string ").strip('"')
        if name.startswith("org.mpris.MediaPlayer2.tolvena"):
            return name
    raise AssertionError("the app has no MPRIS name on the session bus")


def mpris(*args, check=False):
    """playerctl against the app's MPRIS name (any instance suffix)."""
    r = subprocess.run(["playerctl", "-p", "tolvena", *args], capture_output=True, text=True,
                       timeout=10)
    if check and r.returncode != 0:
        raise AssertionError(f"playerctl {' '.join(args)} failed: {r.stderr.strip()}")
    return r.stdout.strip() if r.returncode == 0 else None


def mpris_volume():
    """The Volume the desktop's volume widgets read, or None."""
    out = mpris("volume")
    return float(out) if out else None


def mpris_can(what):
    """One of the player's Can* properties (CanGoNext, CanPlay...) as the
    desktop reads it."""
    r = subprocess.run(["gdbus", "call", "--session", "--dest", mpris_name(), "--object-path",
                        "/org/mpris/MediaPlayer2", "--method",
                        "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                        what], capture_output=True, text=True, timeout=10, check=True)
    return "true" in r.stdout


def now_playing():
    """(status, title, artist, position seconds) as the desktop sees it, or None."""
    out = mpris("metadata", "--format",
                "{{status}}\t{{xesam:title}}\t{{xesam:artist}}\t{{position}}")
    if out is None:
        return None
    parts = out.split("\t")
    if len(parts) != 4:
        return None
    status, title, artist, pos = parts
    return {"status": status, "title": title, "artist": artist,
            "position": int(pos) / 1e6 if pos.isdigit() else 0.0}


# ---------------------------------------------------------------- the app


_running = None


class HiddenFocus:
    """The keyboard focus on a control that is not on screen."""

    def __init__(self, acc):
        self.acc = acc


class App:
    """One `tolvena` process with a profile (config, data, cache) of its own."""

    def __init__(self, standin, profile, name="app", secret_store=None, extra_env=None):
        self.standin = standin
        self.profile = Path(profile)
        self.name = name
        self.secret_store = secret_store
        self.extra_env = extra_env or {}
        self.proc = None
        self.acc = None
        self.runs = 0
        for sub in ("config", "data", "cache"):
            (self.profile / sub).mkdir(parents=True, exist_ok=True, mode=0o700)

    # Paths the app owns.
    @property
    def config_dir(self):
        return self.profile / "config" / "tolvena"

    @property
    def state_file(self):
        return self.config_dir / "state.json"

    @property
    def settings_file(self):
        return self.config_dir / "settings.json"

    @property
    def secrets_dir(self):
        return self.profile / "data" / "tolvena"

    def env(self):
        env = dict(os.environ)
        env.update(self.standin.env)
        env.update({
            "XDG_CONFIG_HOME": str(self.profile / "config"),
            "XDG_DATA_HOME": str(self.profile / "data"),
            "XDG_CACHE_HOME": str(self.profile / "cache"),
            "TOLVENA_AUDIO_SINK": "fakesink sync=true",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            # Lighter than llvmpipe under Xvfb; the window looks the same.
            "QT_QUICK_BACKEND": "software",
        })
        if self.secret_store:
            env["TOLVENA_SECRET_STORE"] = self.secret_store
        env.update(self.extra_env)
        return env

    def log_path(self, run=None):
        return self.profile / f"{self.name}-{self.runs if run is None else run}.log"

    SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
                       "WARNING: ThreadSanitizer")

    def sanitizer_reports(self):
        """New sanitizer lines in this app's logs since the last call."""
        seen = getattr(self, "_sanitizer_seen", set())
        found = []
        for run in range(1, self.runs + 1):
            try:
                lines = self.log_path(run).read_text(errors="replace").splitlines()
            except OSError:
                continue
            for i, line in enumerate(lines):
                if any(m in line for m in self.SANITIZER_MARKS) and (run, i) not in seen:
                    seen.add((run, i))
                    found.append(line)
        self._sanitizer_seen = seen
        return found

    def log_tail(self, lines=40):
        try:
            text = self.log_path().read_text(errors="replace").splitlines()
        except OSError:
            return ""
        return "\n  app log tail:\n  " + "\n  ".join(text[-lines:])

    # Credentials where the app reads them: the private fallback file, which
    # the app moves into the keyring on its first read.
    def write_token(self, token):
        # The keyring is the session's, shared by every profile: what an
        # earlier app left there would win over the file.
        forget_credentials()
        self.secrets_dir.mkdir(parents=True, exist_ok=True, mode=0o700)
        path = self.secrets_dir / f"{SERVICE}.{TOKEN_ACCOUNT}.txt"
        path.write_text(token)
        path.chmod(0o600)

    def start(self, wait_window=True):
        # One app at a time: two would share MPRIS (playerctl -p tolvena
        # would see both) and the keyring.
        global _running
        if _running is not None and _running is not self and _running.alive():
            _running.stop()
        _running = self
        self.runs += 1
        self._log = open(self.log_path(), "w")
        self.proc = subprocess.Popen([CONFIG["app"]], env=self.env(), stdout=self._log,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     preexec_fn=_die_with_parent)
        if wait_window:
            self.acc = wait_for(self._find_accessible, f"{self.name}'s window in the AT-SPI tree",
                                timeout=30, interval=0.2, on_fail=self.log_tail)
            wait_for(lambda: self.window() is not None, "the main window to show", timeout=20,
                     on_fail=self.log_tail)
        return self

    def launch_again(self, *args):
        """A second `tolvena` with the same profile, as a person starting it
        again; `args` are its command line (a link to open, say)."""
        r = subprocess.run([CONFIG["app"], *args], env=self.env(), capture_output=True,
                           text=True, timeout=30)
        return r

    def _find_accessible(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.get_process_id() == self.proc.pid:
                    return a
            except Exception:
                continue
        if self.proc.poll() is not None:
            raise AssertionError(f"tolvena exited with {self.proc.returncode}{self.log_tail()}")
        return None

    def window(self):
        for i in range(self.acc.childCount):
            w = self.acc.getChildAtIndex(i)
            if w is not None and role(w) == "frame" and showing(w):
                return w
        return None

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"tolvena did not exit within {timeout} s{self.log_tail()}")

    def stop(self):
        """SIGTERM, which the app treats as Quit."""
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.acc = None

    def kill9(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        self.acc = None

    # ---- finding things on screen

    def root(self):
        w = self.window()
        if w is None:
            raise AssertionError(f"the main window is not showing{self.log_tail()}")
        return w

    def find(self, role_name=None, name=None, pred=None, within=None):
        return find(within or self.root(), role_name, name, pred=pred)

    def find_all(self, role_name=None, name=None, pred=None, within=None):
        return find_all(within or self.root(), role_name, name, pred=pred)

    def wait(self, role_name=None, name=None, pred=None, within=None, timeout=15, what=None):
        label = what or f"{role_name or 'anything'} {name!r} on screen"
        return wait_for(lambda: self.find(role_name, name, pred, within), label, timeout=timeout,
                        on_fail=self.log_tail)

    def wait_gone(self, role_name=None, name=None, pred=None, timeout=15, what=None):
        label = what or f"{role_name or 'anything'} {name!r} to leave the screen"
        wait_for(lambda: self.find(role_name, name, pred) is None, label, timeout=timeout,
                 on_fail=self.log_tail)

    def button(self, name, within=None):
        return self.wait("push button", name, within=within)

    def press_button(self, name, within=None):
        press(self.button(name, within))

    def sidebar_rows(self):
        sidebar = self.wait("list", "Sidebar")
        return find_all(sidebar, "list item")

    def go(self, entry):
        """Selects a sidebar entry (a section or a playlist) with Press and
        waits until the sidebar reports it selected."""
        sidebar = self.wait("list", "Sidebar")
        row = wait_for(lambda: find(sidebar, "list item", entry),
                       f"sidebar row {entry!r}", on_fail=self.log_tail)
        if not is_selected(row):
            press(row)
        wait_for(lambda: is_selected(find(sidebar, "list item", entry)),
                 f"sidebar row {entry!r} to be selected", on_fail=self.log_tail)

    def go_fresh(self, entry):
        """Opens `entry` anew (via another section), its list at the top."""
        self.go("Search" if entry != "Search" else "Queue")
        self.go(entry)

    def list_rows(self, list_name, timeout=20, minimum=1):
        """The rows of a track list that are on screen, top to bottom."""

        def rows():
            lst = self.find("list", list_name)
            if lst is None:
                return None
            box = extents(lst)
            found = []
            for r in find_all(lst, "list item"):
                e = extents(r)
                mid = e.y + e.height // 2
                if box.y <= mid < box.y + box.height:
                    found.append((e.y, r))
            found.sort(key=lambda p: p[0])
            return [r for _, r in found] if len(found) >= minimum else None

        return wait_for(rows, f"at least {minimum} rows in the list {list_name!r}",
                        timeout=timeout, on_fail=self.log_tail)

    def find_row(self, list_name, name, timeout=15):
        return wait_for(lambda: next((r for r in self.list_rows(list_name) if r.name == name),
                                     None),
                        f"the row {name!r} in {list_name!r}", timeout=timeout,
                        on_fail=self.log_tail)

    def row_buttons(self, row):
        return {b.name: b for b in find_all(row, "push button")}

    def search_for(self, text):
        """Types `text` into the search field and presses Return (a link
        there opens instead of searching). A new search screen: its field
        starts empty."""
        self.go_fresh("Search")
        field = self.wait("text", "Search SoundCloud")
        click_at(*centre(field))
        wait_for(lambda: is_focused(self.find("text", "Search SoundCloud")),
                 "the search field to take the keyboard", on_fail=self.log_tail)
        type_text(text)
        press_key("Return")

    def person_page(self, username, timeout=20):
        """Waits for the page of `username`: its title and Follow button."""
        # Qt exposes a heading as a label.
        self.wait("label", username, timeout=timeout, what=f"the page of {username!r}")
        return wait_for(lambda: self.find("push button", "Follow") or
                        self.find("push button", "Unfollow"),
                        f"the Follow button on {username!r}'s page", timeout=timeout,
                        on_fail=self.log_tail)

    def player_alert(self):
        """The player bar's transient message (errors from any screen), if shown."""
        return next((a for a in find_all(self.root(), "alert")
                     if a.name and a.parent.getRoleName() == "frame"), None)

    def list_alert(self):
        """The error banner above the detail screen's list, if shown."""
        panel = self.find("panel")
        return next((a for a in find_all(panel, "alert") if a.name), None) if panel else None

    def footer_label(self):
        """The account label beside the Sign in / Sign out button."""
        button = self.find("push button", "Sign out") or self.find("push button", "Sign in")
        if button is None:
            return None
        parent = button.parent
        for i in range(button.getIndexInParent() - 1, -1, -1):
            sibling = parent.getChildAtIndex(i)
            if role(sibling) == "label" and showing(sibling):
                return sibling
        return None

    def footer_text(self):
        label = self.footer_label()
        return label.name if label is not None else None

    def sign_in_page(self, timeout=20):
        """The sheet's web page, once the stand-in has served it."""
        s = self.standin
        mark = s.mark()
        press(self.button("Sign in"))
        page = wait_for(lambda: find(self.acc, "document web", only_showing=False),
                        "the sign-in sheet's web page", timeout=timeout, on_fail=self.log_tail)
        wait_for(lambda: any(e["path"] == "/signin" and e["status"] == 200
                             for e in s.requests_since(mark, origin="web")),
                 "the stand-in to serve the sign-in page", timeout=timeout)
        return page

    def fill_sign_in_form(self, email, password):
        """Signs in on the page as a keyboard user does: into the page, Tab to
        the email field, Tab to the password, Return."""
        sheet = find(self.acc, "dialog")
        close = find(sheet, "push button", "Close")
        # A spot in the page's empty margin, below the sheet's title row.
        box, row = extents(sheet), extents(close)
        click_at(box.x + 30, row.y + row.height + 120)
        press_key("Tab")
        type_text(email)
        press_key("Tab")
        type_text(password)
        press_key("Return")

    def keyboard_focus(self):
        """The accessible that has keyboard focus in the main window, if any:
        the deepest focused one (a list reports focus while a row's button
        inside it has it)."""
        found = find_all(self.root(), pred=is_focused)
        if not found:
            return None
        deepest = found[-1]
        if role(deepest) == "list":
            # A list keeps focus while one of its rows' controls has it;
            # a row scrolled out of sight is not in the showing tree.
            hidden = find(deepest, only_showing=False,
                          pred=lambda a: is_focused(a) and not showing(a))
            if hidden is not None:
                return HiddenFocus(hidden)
        return deepest

    def focus_window(self):
        """Points at the window so that synthesized keys reach it (no window
        manager gives focus under Xvfb)."""
        e = extents(self.root())
        move_pointer(e.x + e.width // 2, e.y + 10)


def read_state(app):
    """state.json as JSON, or None while it does not exist. A file that
    exists but does not parse is a torn write and fails the caller."""
    try:
        text = app.state_file.read_text()
    except FileNotFoundError:
        return None
    try:
        return json.loads(text)
    except json.JSONDecodeError as e:
        raise AssertionError(f"state.json does not parse ({e}): {text[:200]!r}")


def keyring_items(service=SERVICE):
    """What the keyring holds for the app, as secret-tool prints it."""
    r = subprocess.run(["secret-tool", "search", "--all", "--unlock", "service", service],
                       capture_output=True, text=True, timeout=10)
    return (r.stdout + r.stderr).strip()


def forget_credentials():
    for account in (TOKEN_ACCOUNT, "soundcloud_oauth_expiry", "soundcloud_cookies"):
        subprocess.run(["secret-tool", "clear", "service", SERVICE, "account", account],
                       capture_output=True, timeout=10)


def stored_token_values():
    r = subprocess.run(["secret-tool", "lookup", "service", SERVICE, "account", TOKEN_ACCOUNT],
                       capture_output=True, text=True, timeout=10)
    return [r.stdout.strip()] if r.returncode == 0 and r.stdout.strip() else []


def files_containing(root, needle):
    hits = []
    for path in Path(root).rglob("*"):
        if path.is_file():
            try:
                if needle.encode() in path.read_bytes():
                    hits.append(str(path))
            except OSError:
                continue
    return hits


# ---------------------------------------------------------------- shared fixtures

_standin = None
_work = None


def work_dir():
    global _work
    if _work is None:
        base = CONFIG.get("artifacts") or os.path.join(os.environ.get("HOME", "/tmp"), "ui-run")
        _work = Path(base)
        _work.mkdir(parents=True, exist_ok=True)
    return _work


def standin():
    """The one stand-in of the run, started on first use."""
    global _standin
    if _standin is None:
        state = CONFIG.get("standin_state") or str(work_dir() / "standin-state")
        _standin = Standin(CONFIG["standin"], state, work_dir() / "standin.log").start()
    return _standin


def shutdown():
    global _standin, _shared
    if _shared is not None:
        _shared.stop()
        _shared = None
    if _standin is not None:
        _standin.stop()
        _standin = None


def fresh_profile(name):
    profile = work_dir() / name
    if profile.exists():
        shutil.rmtree(profile)
    return profile


def signed_in_app(name):
    """A fresh profile with a token from the stand-in, not yet started."""
    s = standin()
    app = App(s, fresh_profile(name), name=name)
    token = s.issue_token()
    app.token = token["token"]
    app.user_id = token["user_id"]
    app.write_token(app.token)
    return app


_shared = None


def restart_shared_app():
    if _shared is not None:
        _shared.stop()
        _shared.start()


def shared_app():
    """One signed-in app that scenarios share when they need no fresh start."""
    global _shared
    if _shared is None or not _shared.alive():
        _shared = signed_in_app("shared").start()
    return _shared


def screenshot(path):
    subprocess.run(["/usr/bin/import", "-window", "root", str(path)], check=True, timeout=30)
    return path


class UiCase(unittest.TestCase):
    """A scenario: on failure it leaves a screenshot and the accessible tree
    of the running window next to the app logs."""

    maxDiff = None

    def tearDown(self):
        # Sanitizer builds report memory and undefined-behaviour errors in the
        # log without always stopping the program.
        app = _running
        if app is not None:
            reports = app.sanitizer_reports()
            if reports:
                self.fail("the app's sanitizers reported:\n" + "\n".join(reports[:20]))

    def run(self, result=None):
        before = len(result.failures) + len(result.errors) if result else 0
        out = super().run(result)
        if result and len(result.failures) + len(result.errors) > before:
            self._evidence()
        return out

    def _evidence(self):
        base = work_dir() / "failures" / self.id()
        base.parent.mkdir(parents=True, exist_ok=True)
        try:
            screenshot(f"{base}.png")
        except Exception as e:
            print(f"no screenshot: {e}")
        app = _running
        if app is not None and app.alive() and app.acc is not None:
            try:
                Path(f"{base}.tree.txt").write_text("\n".join(dump(app.acc)))
            except Exception as e:
                print(f"no tree dump: {e}")
