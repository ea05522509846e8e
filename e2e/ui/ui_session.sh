#!/usr/bin/env bash
# Runs a command in a private desktop session made for driving Tolvena from
# outside: its own HOME and XDG directories, a virtual X server, a private
# D-Bus session bus with GNOME Keyring's Secret Service unlocked in it, and
# the accessibility bus, so that AT-SPI clients (a screen reader, dogtail)
# see the window. Nothing of the caller's own session is reachable.
set -euo pipefail
root=$(mktemp -d "${TMPDIR:-/tmp}/tolvena-ui.XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
mkdir -p -m700 "$root/run" "$root/share" "$root/cache" "$root/config"
export HOME="$root" XDG_RUNTIME_DIR="$root/run" XDG_DATA_HOME="$root/share"
export XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY
# dogtail refuses to start without it; Qt exposes its tree only when asked.
export GTK_MODULES=gail:atk-bridge QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

# The X server picks a free display itself and writes its number once it
# accepts clients: no race with other X servers starting on the machine.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$root/display" 2>"$root/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$root/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$root/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$root/display" ] || { echo "ui_session: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$root/display")"

dbus-run-session -- bash -c '
  echo -n session-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # Services the bus starts later must see the display.
  dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME >/dev/null 2>&1 || true
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  trap "kill $launcher 2>/dev/null" EXIT
  # Clients that start before the accessibility bus is up never see it.
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  "$@"' ui-session "$@"
