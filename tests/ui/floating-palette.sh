#!/usr/bin/env bash
# Runs the floating palette's typing test of the ui test program on a private
# virtual display (QT_QPA_PLATFORM=xcb): the keys come from the X server
# through xdotool, and the panel's size is read back from the server. Exits
# 77 (skipped) without Xvfb, xdotool or xwininfo, except in CI (CI=true),
# where it fails instead.
#   tests/ui/floating-palette.sh path/to/zentrol_ui_tests
set -euo pipefail
tests="$1"
source "$(dirname "${BASH_SOURCE[0]}")/tray-session.sh"
need_tools Xvfb xdotool xwininfo
home="$(mktemp -d)"
trap end_session EXIT
start_display

QT_QPA_PLATFORM=xcb "$tests" --gtest_filter='ComposedApp.TheFloatingPaletteKeepsItsLayoutAtEveryKeyInEveryOpening'
