#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own HOME and XDG
# directories, a private D-Bus session bus, and GNOME Keyring's Secret Service
# started unlocked in it (otherwise D-Bus would start it locked on demand, it
# would want to prompt, and every store would fail). Nothing of the caller's own
# session is reachable from inside.
set -euo pipefail
root=$(mktemp -d "${TMPDIR:-/tmp}/tolvena-session.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p -m700 "$root/run" "$root/share" "$root/cache" "$root/config"
# Services started by the bus inherit this environment, so it is set first.
export HOME="$root" XDG_RUNTIME_DIR="$root/run" XDG_DATA_HOME="$root/share"
export XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
dbus-run-session -- bash -c '
  echo -n session-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$@"' private-session "$@"
