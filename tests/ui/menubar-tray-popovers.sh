#!/usr/bin/env bash
# Runs the menu bar's tray tests of the ui test program on a private virtual
# display with trayer as the system tray (QT_QPA_PLATFORM=xcb): a busy shell
# loop and a disk reader are sampled for real, their items clicked with
# xdotool. Screenshots of the open popovers go to OUTPUT-DIR. Exits 77
# (skipped) without Xvfb, trayer or xdotool.
#   tests/ui/menubar-tray-popovers.sh path/to/zentrol_ui_tests [OUTPUT-DIR]
set -euo pipefail
tests="$1"
out="${2:-/tmp/zentrol-tray-popovers}"
for tool in Xvfb trayer xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
home="$(mktemp -d)"
# A display number no other run holds.
for n in $(seq $((400 + $$ % 200)) 700); do
  [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  [ -n "${tray:-}" ] && kill "$tray" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge top --align right --height 24 --widthtype request --tint 0xeeeeee --transparent false \
  >/dev/null 2>&1 &
tray=$!
sleep 1

ZENTROL_HOME="$home" ZENTROL_TRAY_SHOTS="$out" QT_QPA_PLATFORM=xcb \
  "$tests" --gtest_filter='MenuBarTray.*'
echo "screenshots in $out"
