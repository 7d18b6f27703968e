#!/usr/bin/env bash
# Runs the Optimize scan of the composed app as the user nobody (root's
# processes all count as the system's) with its own HOME and ZENTROL_HOME,
# on a private virtual display (QT_QPA_PLATFORM=xcb) where the test's idle
# apps have their windows. Exits 77 (skipped) unless run as root with Xvfb,
# runuser and dbus-daemon at hand (in CI, CI=true, a missing program fails
# it instead).
#   tests/ui/optimize-in-use.sh path/to/zentrol_ui_tests [SNAPSHOT-DIR]
set -euo pipefail
tests="$1"
shots="${2:-}"
[ "$(id -u)" = 0 ] || { echo "skipped: runs the test as nobody, which needs root"; exit 77; }
source "$(dirname "${BASH_SOURCE[0]}")/tray-session.sh"
need_tools Xvfb runuser dbus-daemon xwininfo
# Under /tmp whatever TMPDIR says: nobody must reach it.
home="$(mktemp -d /tmp/zentrol-test-XXXXXX)"
chmod 755 "$home"
trap end_session EXIT
start_display
mkdir -p "$home/nobody"
chown nobody "$home/nobody"
chmod 700 "$home/nobody"
[ -n "$shots" ] && mkdir -p "$shots" && chmod 777 "$shots"
# nobody runs a copy of the test program, with the window program it starts
# beside it as in the build tree: the checkout may lie in a folder only root
# enters (/root, a mktemp -d).
copy="$home/build/tests"
mkdir -p "$copy"
chmod 755 "$home/build" "$copy"
cp "$tests" "$(dirname "$tests")/zentrol-test-window" "$copy/"

runuser -u nobody -- env HOME="$home/nobody" ZENTROL_HOME="$home/nobody/zentrol" DISPLAY="$DISPLAY" \
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$home/nobody" TMPDIR="$home/nobody" ZENTROL_UI_SNAPSHOT_DIR="$shots" \
  "$copy/$(basename "$tests")" --gtest_filter='OptimizeInUse.*'
