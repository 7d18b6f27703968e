# Sourced by the tray tests: a private virtual display with trayer as its
# system tray. Sets DISPLAY, xvfb and tray; end_session ends them.
# Needs $home (a private folder) to exist; $tray_edge (top unless set) is
# the screen edge the tray sits on, and $tray_tint (unset: the toolkit's
# light grey) the colour of the panel, as 0xRRGGBB.

# The programs a test needs: without one it is skipped (exit 77), except in
# CI, which must run it and fails instead.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null && continue
    if [ "${CI:-}" = true ]; then
      echo "$tool is not installed, and CI runs this test rather than skip it: scripts/bootstrap --test installs it"
      exit 1
    fi
    echo "skipped: $tool is not installed"
    exit 77
  done
}

# Polls a command every tenth of a second for up to the given seconds: a
# busy machine may take long to start a program or map a window.
await() {
  local seconds="$1"
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The server picks a free display and writes its number once it is ready.
start_display() {
  Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
  xvfb=$!
  await 60 grep -q '[0-9]' "$home/display" || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(tr -dc 0-9 <"$home/display")"
  await 60 xwininfo -root >/dev/null 2>&1 || { echo "the display does not answer"; return 1; }
}

# trayer is a GTK program: without NO_AT_BRIDGE it first looks for the
# accessibility bus, which can hold it for the bus's whole time-out.
start_tray() {
  # A tint is painted only over the root window: opaque, it is the panel's colour.
  local look=(--tint 0xeeeeee --transparent false)
  if [ -n "${tray_tint:-}" ]; then look=(--transparent true --alpha 0 --tint "$tray_tint"); fi
  NO_AT_BRIDGE=1 trayer --edge "${tray_edge:-top}" --align right --height 24 --widthtype request "${look[@]}" \
    >"$home/trayer.log" 2>&1 &
  tray=$!
  await 90 tray_up_or_gone
  if ! tray_up; then
    kill -0 "$tray" 2>/dev/null && echo "trayer showed no tray" || echo "trayer ended without a tray"
    cat "$home/trayer.log"
    return 1
  fi
}
tray_up() { xdotool search --onlyvisible --class trayer >/dev/null 2>&1; }
tray_up_or_gone() { tray_up || ! kill -0 "$tray" 2>/dev/null; }

# The display and its tray, started afresh up to three times: on a loaded
# machine trayer has been seen to lose its display just after the server
# answered, which a second start does not repeat.
start_session() {
  local attempt
  for attempt in 1 2 3; do
    if start_display && start_tray; then
      return 0
    fi
    echo "tray session, attempt $attempt of 3, failed"
    # Either may have ended already; under the caller's errexit a failed
    # kill must not end the script before the next attempt.
    if [ -n "${tray:-}" ]; then kill "$tray" 2>/dev/null || true; fi
    stop_display
    tray=""
  done
  return 1
}

# Ends the display so that it leaves nothing in /tmp: asked to end, the
# server removes its socket; one that has to be killed leaves it behind,
# and it is removed here.
stop_display() {
  [ -n "${xvfb:-}" ] || return 0
  kill "$xvfb" 2>/dev/null || true
  if ! await 20 ended "$xvfb"; then
    kill -KILL "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    local number
    number="$(tr -dc 0-9 <"$home/display" 2>/dev/null || true)"
    if [ -n "$number" ]; then rm -f "/tmp/.X11-unix/X$number"; fi
  fi
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}
# Whether a child of this shell has ended (a zombie until it is waited for).
ended() {
  local pid state
  read -r pid _ state _ 2>/dev/null <"/proc/$1/stat" || return 0
  [ "$state" = Z ]
}

# The caller's EXIT trap (`trap end_session EXIT`): the tray and the display,
# whichever were started, and the private folder.
end_session() {
  [ -n "${tray:-}" ] && kill "$tray" 2>/dev/null || true
  stop_display
  rm -rf "$home"
}
