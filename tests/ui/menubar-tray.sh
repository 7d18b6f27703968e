#!/usr/bin/env bash
# Runs the built app on a private virtual display with trayer as the system
# tray, showing the dashboard and the CPU, memory and network items. Hovers
# the CPU item (its tooltip carries the live reading), clicks it and checks
# that its popover opens beside the item. Saves screenshots of the tray with
# the tooltip, with the open popover and with each item's popover in turn.
# Exits 77 (skipped) without Xvfb, trayer, xdotool, xwininfo or import,
# except in CI (CI=true), where it fails instead.
#   [ZENTROL_APP=path/to/Zentrol] tests/ui/menubar-tray.sh [OUTPUT-DIR]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
app="${ZENTROL_APP:-$repo/build/default/Zentrol.app/Contents/MacOS/Zentrol}"
out="${1:-/tmp/zentrol-menubar-tray}"
source "$(dirname "${BASH_SOURCE[0]}")/tray-session.sh"
need_tools Xvfb trayer xdotool xwininfo import
mkdir -p "$out"
home="$(mktemp -d)"
log="$home/stderr.log"

cleanup() {
  [ -n "${zentrol:-}" ] && kill "$zentrol" 2>/dev/null && wait "$zentrol" 2>/dev/null || true
  end_session
}
trap cleanup EXIT
start_session

mkdir -p "$home/config"
ZENTROL_HOME="$home" QT_QPA_PLATFORM=xcb "$app" \
  -zentrol.onboardingShown YES \
  -zentrol.menubar.layout detailed \
  -zentrol.menubar.cpu.visible YES -zentrol.menubar.memory.visible YES \
  -zentrol.menubar.network.visible YES -zentrol.menubar.network.style stacked \
  2>"$log" &
zentrol=$!

# The tray's embedded icons: 22 × 22 windows inside trayer's window (an icon
# and the window trayer wraps it in share one place), one place per item.
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
places() { for id in $(xwininfo -root -tree | awk '/22x22\+/ { print $1 }'); do geometry "$id"; done | sort -n -u; }
fourItems() { kill -0 "$zentrol" 2>/dev/null && [ "$(places | wc -l)" -ge 4 ]; }
await 60 fourItems || true
kill -0 "$zentrol" || { echo "the app ended early"; cat "$log"; exit 1; }
mapfile -t items < <(places)
echo "tray items: ${#items[@]}"
[ "${#items[@]}" -ge 4 ] || { echo "expected the three metric items and the dashboard in the tray"; exit 1; }

# Items are created cpu, memory, network, dashboard; trayer places the newest first
# from the left, so the leftmost-but-three is cpu. Find the one at the largest x among the first created.
read -r cx cy < <(printf '%s\n' "${items[@]}" | tail -1)
echo "rightmost icon at $cx,$cy"
xdotool mousemove $((cx + 11)) $((cy + 11))
# Only pictured: the tooltip shows after the hover delay.
sleep 2
import -window root -crop 700x140+900+0 "$out/tray-tooltip.png"

popoverShown() { xdotool search --onlyvisible --name '^Zentrol menu bar$' >/dev/null 2>&1; }
popoverGone() { ! popoverShown; }
xdotool click 1
await 30 popoverShown || { echo "no popover opened"; cat "$log"; exit 1; }
popover="$(xdotool search --onlyvisible --name '^Zentrol menu bar$' | head -1 || true)"
[ -n "$popover" ] || { echo "no popover opened"; cat "$log"; exit 1; }
read -r px py < <(geometry "$popover")
echo "popover at $px,$py"
[ "$py" -ge 24 ] && [ "$py" -le 40 ] || { echo "the popover is not under the tray"; exit 1; }
[ $((px)) -le $((cx + 22)) ] || { echo "the popover is not beside the item"; exit 1; }
sleep 0.5  # its first paint, for the pictures
import -window root -crop 760x760+840+0 "$out/tray-popover.png"
import -window root "$out/screen.png"

# A second click on the item closes the popover again.
xdotool mousemove $((cx + 11)) $((cy + 11)) click 1
await 30 popoverGone || { echo "the popover stayed open"; exit 1; }
# Every item's popover in turn, left to right, each closed again with Escape.
n=0
while read -r ix iy; do
  n=$((n + 1))
  xdotool mousemove $((ix + 11)) $((iy + 11)) click 1
  await 30 popoverShown || { echo "item $n opened no popover"; exit 1; }
  sleep 0.5
  import -window root -crop 760x820+840+0 "$out/tray-popover-$n.png"
  xdotool key Escape
  await 30 popoverGone || { echo "Escape left the popover of item $n open"; exit 1; }
done < <(printf '%s\n' "${items[@]}")

if grep -qiE 'error|assert' "$log"; then echo "errors on stderr:"; cat "$log"; exit 1; fi
echo "ok: screenshots in $out"
