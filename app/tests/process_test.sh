#!/usr/bin/env bash
# The program as a process: "--version", the message without a display, and a
# second launch that hands over to the running instance. Runs inside a private
# session (its own D-Bus bus, keyring and XDG directories).
set -euo pipefail
bin=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

# "--version" anywhere after the program name; nothing else starts.
[ "$("$bin" --version)" = "${TOLVENA_EXPECTED_VERSION}" ] || fail "--version"
[ "$("$bin" --foo --version bar)" = "${TOLVENA_EXPECTED_VERSION}" ] || fail "--version later"
# As the program name it is not an argument: without a display that ends in the message.
if (exec -a --version env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" >/dev/null 2>&1); then
  fail "--version as the program name was taken as an argument"
fi

# No display: one clear line on standard error and a failure status, not Qt's abort.
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || fail "no display: status $status"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "no display: more than one line: $err"
grep -q "DISPLAY" <<<"$err" || fail "no display: $err"

# A second launch asks the first to show its window and exits 0.
export QT_QPA_PLATFORM=offscreen TOLVENA_AUDIO_SINK="fakesink sync=true"
export TOLVENA_UPDATE_URL=https://127.0.0.1:9/latest.json
log=$(mktemp -d)
"$bin" 2>"$log/first.log" &
first=$!
# This session's configuration is not the usual one: the name carries a suffix.
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -q '"io.vardell.Tolvena.Profile'; then
    break
  fi
  sleep 0.1
done
timeout 20 "$bin" 2>"$log/second.log" || fail "second launch: status $? ($(cat "$log/second.log"))"
grep -q "already running" "$log/second.log" || fail "second launch did not hand over"
# A launch with links hands them over; options are not links.
timeout 20 "$bin" --reverse https://soundcloud.com/a/b -- -odd-but-a-link 2>"$log/links.log" ||
  fail "launch with links: status $? ($(cat "$log/links.log"))"
grep -q "handed it 2 link(s) to open" "$log/links.log" || fail "links not handed over: $(cat "$log/links.log")"
for _ in $(seq 50); do
  grep -q "another launch asked to open 2 link(s)" "$log/first.log" && break
  sleep 0.1
done
grep -q "another launch asked to open 2 link(s)" "$log/first.log" || fail "first instance not given the links"
# Another configuration is another instance: it starts beside this one.
XDG_CONFIG_HOME="$XDG_CONFIG_HOME/other" "$bin" 2>"$log/other.log" &
other=$!
for _ in $(seq 100); do
  [ "$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames | grep -c '"io.vardell.Tolvena.Profile')" -eq 2 ] && break
  sleep 0.1
done
kill -TERM "$other"
wait "$other" || fail "the other configuration's instance: status $?"
grep -q "already running" "$log/other.log" && fail "another configuration handed over"
for _ in $(seq 50); do
  grep -q "another launch asked for the main window" "$log/first.log" && break
  sleep 0.1
done
grep -q "another launch asked for the main window" "$log/first.log" || fail "first instance not asked"
kill -0 "$first" || fail "first instance ended"

# SIGTERM ends the first instance normally, with its state saved.
kill -TERM "$first"
wait "$first" || fail "SIGTERM: status $?"
[ -s "$XDG_CONFIG_HOME/tolvena/state.json" ] || fail "SIGTERM: no state.json"
echo "process tests passed"
