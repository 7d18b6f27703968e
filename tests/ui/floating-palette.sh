#!/usr/bin/env bash
# Runs the floating palette's typing test of the ui test program on a private
# virtual display (QT_QPA_PLATFORM=xcb): the keys come from the X server
# through xdotool, and the panel's size is read back from the server. Exits
# 77 (skipped) without Xvfb, xdotool or xwininfo.
#   tests/ui/floating-palette.sh path/to/zentrol_ui_tests
set -euo pipefail
tests="$1"
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
home="$(mktemp -d)"
source "$(dirname "${BASH_SOURCE[0]}")/tray-session.sh"
trap end_session EXIT
start_display

QT_QPA_PLATFORM=xcb "$tests" --gtest_filter='ComposedApp.TheFloatingPaletteKeepsItsLayoutAtEveryKeyInEveryOpening'
