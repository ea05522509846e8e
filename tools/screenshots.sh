#!/usr/bin/env bash
# Screenshots of every screen, for the README: the program runs in a private
# X server and session bus against the stand-in, signed in through the
# keyring, and tools/screenshot_tour.py drives it through AT-SPI.
#
#   tools/screenshots.sh [OUT_DIR]        (default docs/screenshots)
#
# TOLVENA_BUILD_DIR names the build to use (default build/release); tolvena
# and tolvena-standin are built there when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-docs/screenshots}")
build=${TOLVENA_BUILD_DIR:-build/release}
mkdir -p "$out"

if [ ! -x "$build/app/tolvena" ] || [ ! -x "$build/standin/tolvena-standin" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake --preset release >/dev/null
  cmake --build "$build" --target tolvena tolvena-standin
fi

work=$(mktemp -d /tmp/tolvena-shots.XXXXXX)
standin_pid=
cleanup() {
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null && wait "$standin_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The stand-in keeps its generated media between runs. Its media origin
# speaks plain HTTP: the audio system does not take the extra CA bundle.
state=${XDG_CACHE_HOME:-$HOME/.cache}/tolvena-screenshots/standin
mkdir -p "$state"
"$build/standin/tolvena-standin" --port 0 --state-dir "$state" --http media >"$work/standin.out" 2>"$work/standin.err" &
standin_pid=$!
for _ in $(seq 1 120); do grep -q '^ready' "$work/standin.out" && break; sleep 0.5; done
grep -q '^ready' "$work/standin.out" || { cat "$work/standin.err" >&2; exit 1; }
set -a
# shellcheck disable=SC1090
. <(grep '^TOLVENA_' "$work/standin.out")
set +a

admin() { curl -sf --cacert "$TOLVENA_CA_BUNDLE" -X "$1" -H 'Content-Type: application/json' \
  ${3:+-d "$3"} "$TOLVENA_STANDIN_ADMIN$2"; }
field() { /usr/bin/python3 -c 'import json,sys; d=json.load(sys.stdin); print(eval("d"+sys.argv[1]))' "$1"; }

# A fresh home with the account signed in: the credentials where the
# keyring's file fallback keeps them; the app moves them into the keyring.
make_home() {  # dir signed_in
  local home=$1
  mkdir -p -m700 "$home" "$home/run"
  [ "$2" = yes ] || return 0
  mkdir -p -m700 "$home/data/tolvena"
  admin POST /token '{}' >"$home/token.json"
  /usr/bin/python3 - "$home/data/tolvena" "$home/token.json" <<'PY'
import json, os, sys
folder, answer = sys.argv[1], json.load(open(sys.argv[2]))
for account, value in (("soundcloud_oauth_token", answer["token"]),
                       ("soundcloud_oauth_expiry", answer["expires"]),
                       ("soundcloud_cookies", json.dumps(answer["cookies"]))):
    path = os.path.join(folder, "io.vardell.tolvena." + account + ".txt")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.write(fd, value.encode())
    os.close(fd)
PY
}

# The liked DRM-only tracks come first in the likes: newest like first.
like_drm_tracks() {
  local token catalogue client me
  token=$(field '["token"]' <"$1/token.json")
  catalogue=$(admin GET /catalogue)
  client=$(admin GET /client-id | field '["client_id"]')
  me=$(echo "$catalogue" | field '["me"]["id"]')
  for kind in preview_then_drm drm_only; do
    id=$(echo "$catalogue" | field "[\"examples\"][\"$kind\"]")
    curl -sf --cacert "$TOLVENA_CA_BUNDLE" -X PUT -H "Authorization: OAuth $token" \
      "$TOLVENA_API_BASE/users/$me/track_likes/$id?client_id=$client" >/dev/null || true
  done
}

tour() {  # tour prefix scheme release signed_in
  local home=$work/$2$1
  make_home "$home" "$5"
  [ "$1" = signed-in ] && like_drm_tracks "$home"
  admin PUT /release "{\"version\": \"$4\"}" >/dev/null
  echo "screenshots: $2$1"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
    TOLVENA_COLOR_SCHEME="$3" TOLVENA_AUDIO_SINK="fakesink sync=true" TOLVENA_LOG=warn \
    TOLVENA_BIN="$root/$build/app/tolvena" QT_QUICK_BACKEND=software \
    xvfb-run -a -s "-screen 0 1100x720x24" dbus-run-session -- bash -c '
      /usr/libexec/at-spi-bus-launcher --launch-immediately & bus=$!
      echo -n screenshots | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 & ring=$!
      sleep 1
      status=0
      /usr/bin/python3 "$0/tools/screenshot_tour.py" "$1" "$2" "$3" || status=$?
      kill "$ring" "$bus" 2>/dev/null
      exit $status' "$root" "$out" "$2" "$1"
}

# No offer (an older release) unless the tour is about the offer.
tour signed-in "" light 0.0.1 yes
tour signed-in dark- dark 0.0.1 yes
tour update "" light 9.9.9 yes
tour signed-out "" light 0.0.1 no
rm -f "$out/.tolvena.log"
echo "screenshots: in $out"
