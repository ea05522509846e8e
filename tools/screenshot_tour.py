#!/usr/bin/python3
"""Drives a running tolvena through AT-SPI, as a screen reader would, and
takes a screenshot of each screen. Started by tools/screenshots.sh inside a
private X server and session bus; not meant to be run by hand.

    screenshot_tour.py OUT_DIR PREFIX TOUR
TOUR is "signed-in", "update" or "signed-out".
"""
import os
import subprocess
import sys
import time

import pyatspi

OUT, PREFIX, TOUR = sys.argv[1], sys.argv[2], sys.argv[3]


def log(*args):
    print("tour:", *args, flush=True)


def app_root(timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "tolvena":
                return app
        time.sleep(0.3)
    raise SystemExit("tour: tolvena never appeared on the accessibility bus")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find_all(root, role=None, name=None, prefix=None):
    out = []
    for node in walk(root):
        try:
            if role is not None and node.getRole() != role:
                continue
            if name is not None and node.name != name:
                continue
            if prefix is not None and not node.name.startswith(prefix):
                continue
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
        except Exception:
            continue
        out.append(node)
    return out


def wait_for(fn, what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        found = fn()
        if found:
            return found
        time.sleep(0.3)
    raise SystemExit("tour: gave up waiting for " + what)


def press(node):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "click", "toggle"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    action.doAction(0)


def click(node):
    ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(ext.x + ext.width // 3, ext.y + ext.height // 2, "b1c")


def rows_of(root, list_name):
    lists = find_all(root, pyatspi.ROLE_LIST, list_name)
    return find_all(lists[0], pyatspi.ROLE_LIST_ITEM) if lists else []


def sidebar(root, name):
    side = wait_for(lambda: find_all(root, pyatspi.ROLE_LIST, "Sidebar"), "the sidebar")[0]
    return wait_for(lambda: find_all(side, pyatspi.ROLE_LIST_ITEM, name), "sidebar row " + name)[0]


def shot(name, settle=1.5):
    # The pointer to a corner where it hovers over nothing.
    pyatspi.Registry.generateMouseEvent(1099, 360, "abs")
    time.sleep(settle)
    path = os.path.join(OUT, PREFIX + name + ".png")
    subprocess.run(["/usr/bin/import", "-window", "root", path], check=True)
    log("wrote", path)


def signed_in(root):
    rows = wait_for(lambda: len(rows_of(root, "Stream")) > 3 and rows_of(root, "Stream"),
                    "stream rows")
    shot("stream", settle=3)

    press(sidebar(root, "Likes"))
    wait_for(lambda: rows_of(root, "Likes"), "likes rows")
    wait_for(lambda: find_all(root, prefix="DRM-protected"), "a DRM badge")
    shot("likes", settle=3)

    # A DRM track refuses to play: the player bar's banner says why.
    drm_row = None
    for row in rows_of(root, "Likes"):
        if find_all(row, prefix="DRM-protected"):
            drm_row = row
            break
    press(drm_row)
    wait_for(lambda: find_all(root, prefix="Couldn"), "the error banner")
    shot("error-banner", settle=0.5)
    time.sleep(5)  # the banner leaves by itself; the next screens go without it

    word = "secret"  # in several titles of the stand-in's catalogue
    press(sidebar(root, "Search"))
    field = wait_for(lambda: find_all(root, pyatspi.ROLE_TEXT, "Search SoundCloud"), "search field")[0]
    click(field)
    time.sleep(0.3)
    pyatspi.Registry.generateKeyboardEvent(0, word, pyatspi.KEY_STRING)
    time.sleep(0.3)
    pyatspi.Registry.generateKeyboardEvent(36, None, pyatspi.KEY_PRESSRELEASE)  # Return
    wait_for(lambda: rows_of(root, "Search results"), "search results")
    shot("search", settle=3)

    press(sidebar(root, "Stream"))
    # Some tracks of the catalogue refuse to play on purpose: take the
    # first one that does.
    for index in range(1, 8):
        rows = wait_for(lambda: rows_of(root, "Stream"), "stream rows")
        press(rows[index])
        try:
            wait_for(lambda: find_all(root, pyatspi.ROLE_PUSH_BUTTON, "Pause"), "playback", 6)
            break
        except SystemExit:
            log("row", index, "did not play")
    press(sidebar(root, "Queue"))
    wait_for(lambda: rows_of(root, "Queue"), "queue rows")
    shot("queue-playing", settle=3)

    side = find_all(root, pyatspi.ROLE_LIST, "Sidebar")[0]
    names = [r.name for r in find_all(side, pyatspi.ROLE_LIST_ITEM)]
    playlist = [n for n in names if n not in ("Stream", "Search", "Likes", "Queue")]
    press(sidebar(root, playlist[len(playlist) // 2]))
    wait_for(lambda: len(rows_of(root, playlist[len(playlist) // 2])) > 0, "playlist rows")
    shot("playlist", settle=3)


def update(root):
    wait_for(lambda: find_all(root, pyatspi.ROLE_PUSH_BUTTON, "Download"), "the update banner")
    wait_for(lambda: len(rows_of(root, "Stream")) > 3, "stream rows")
    shot("update-banner", settle=3)


def signed_out(root):
    wait_for(lambda: find_all(root, pyatspi.ROLE_PUSH_BUTTON, "Sign in"), "the sign-in button")
    shot("signed-out", settle=2)
    press(sidebar(root, "Likes"))
    shot("signed-out-likes", settle=2)

    press(find_all(root, pyatspi.ROLE_PUSH_BUTTON, "Sign in")[0])
    wait_for(lambda: find_all(root, name="Sign in to SoundCloud"), "the sign-in sheet")
    shot("sign-in-sheet", settle=1)
    press(find_all(root, pyatspi.ROLE_PUSH_BUTTON, "Close")[0])
    wait_for(lambda: not find_all(root, name="Sign in to SoundCloud"), "the sheet to close")

    menu = wait_for(lambda: find_all(root, name="Tolvena") or find_all(root, name="&Tolvena"),
                    "the application menu")[0]
    click(menu)
    wait_for(lambda: find_all(root, name="Sign In to SoundCloud…"), "the account menu item")
    shot("app-menu", settle=1)


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    app = subprocess.Popen([os.environ["TOLVENA_BIN"]], env=env,
                           stdout=open(os.path.join(OUT, ".tolvena.log"), "a"),
                           stderr=subprocess.STDOUT)
    try:
        root = app_root()
        {"signed-in": signed_in, "update": update, "signed-out": signed_out}[TOUR](root)
    finally:
        app.terminate()
        try:
            app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            app.kill()


if __name__ == "__main__":
    main()
