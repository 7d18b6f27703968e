#!/usr/bin/env bash
# Runs the built app for a minute on a private virtual display, sampling this
# machine with the main window on Processes, and saves a screenshot of the
# display. Fails when the app ends early or writes an error line.
#   tests/ui/headless-minute.sh [OUTPUT.png] [SECONDS]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
app="$repo/build/default/Zentrol.app/Contents/MacOS/Zentrol"
out="${1:-/tmp/zentrol-headless.png}"
seconds="${2:-60}"
home="$(mktemp -d)"
display=":$((200 + $$ % 100))"
log="$home/stderr.log"

Xvfb "$display" -noreset -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  [ -n "${zentrol:-}" ] && kill "$zentrol" 2>/dev/null && wait "$zentrol" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
sleep 1

# A profile that has seen the welcome, so the main window is what shows.
mkdir -p "$home/config"
DISPLAY="$display" ZENTROL_HOME="$home" QT_QPA_PLATFORM=xcb \
  "$app" -zentrol.onboardingShown YES "zentrol://open?section=processes" 2>"$log" &
zentrol=$!
sleep "$seconds"
if ! kill -0 "$zentrol" 2>/dev/null; then
  echo "Zentrol ended early:" >&2
  cat "$log" >&2
  exit 1
fi
DISPLAY="$display" import -window root "$out"
kill "$zentrol"
wait "$zentrol" || true
zentrol=
if grep -Eiv '^com\.halvora\.updates\[updater\]' "$log" | grep -Ei 'error|fail|abort' >&2; then
  exit 1
fi
echo "ran ${seconds}s; screenshot in $out"
