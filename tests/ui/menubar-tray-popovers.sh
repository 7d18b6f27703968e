#!/usr/bin/env bash
# Runs the menu bar's tray tests of the ui test program on a private virtual
# display with trayer as the system tray (QT_QPA_PLATFORM=xcb): a busy shell
# loop and a disk reader are sampled for real, their items clicked with
# xdotool; the items are read from the screen on a light and a dark panel. Screenshots of the open popovers go to OUTPUT-DIR. Exits 77
# (skipped) without Xvfb, trayer or xdotool, except in CI (CI=true), where
# it fails instead.
#   tests/ui/menubar-tray-popovers.sh path/to/zentrol_ui_tests [OUTPUT-DIR]
set -euo pipefail
tests="$1"
out="${2:-/tmp/zentrol-tray-popovers}"
source "$(dirname "${BASH_SOURCE[0]}")/tray-session.sh"
need_tools Xvfb trayer xdotool xwininfo
mkdir -p "$out"
home="$(mktemp -d)"
trap end_session EXIT
start_session

panel='MenuBarTray.TheIconsTakeThePanelsColours*'
ZENTROL_HOME="$home" ZENTROL_TRAY_SESSION=1 ZENTROL_TRAY_SHOTS="$out" QT_QPA_PLATFORM=xcb \
  "$tests" --gtest_filter="MenuBarTray.*:-$panel"

# The items on a light and on a dark panel, in every theme, at 1x and 2x.
for tray_tint in 0xf2f2f2 0x202020; do
  end_session
  home="$(mktemp -d)"
  start_session
  for scale in 1 2; do
    ZENTROL_HOME="$home" ZENTROL_TRAY_SESSION=1 ZENTROL_TRAY_SHOTS="$out/$scale"x QT_SCALE_FACTOR=$scale \
      QT_QPA_PLATFORM=xcb "$tests" --gtest_filter="$panel"
  done
done
tray_tint=""

# The dashboard's popover at twice the scale, where the screen is only 500
# points high: under a tray at the top edge, then over one at the bottom.
dashboard='MenuBarTray.ThePopoverOpensUnderItsItem*'
for edge in top bottom; do
  if [ "$edge" = bottom ]; then
    end_session
    home="$(mktemp -d)"
    tray_edge=bottom
    start_session
  fi
  ZENTROL_HOME="$home" ZENTROL_TRAY_SESSION=1 ZENTROL_TRAY_SHOTS="$out" ZENTROL_TRAY_LOOK="-$edge-2x" QT_SCALE_FACTOR=2 \
    QT_QPA_PLATFORM=xcb "$tests" --gtest_filter="$dashboard"
done
echo "screenshots in $out"
