#!/usr/bin/env bash
# scripts/test run in a copy of its folder, with stand-ins for cmake, ctest,
# the bootstrap and the fuzz run, so that no real build is made: a stage
# whose tests fail keeps its build tree with its log and the run ends naming
# that log, with or without the prune (ZENTROL_PRUNE_BUILDS=1), and the
# build summary counts each step of the latest build once.
#   tests/scripts/test-command.sh [SOURCE-DIR]
set -euo pipefail
source_dir="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAILED: $case_name: $*"
  failures=$((failures + 1))
}

# The stand-ins. STANDIN_FAIL names the stages whose tests fail ("default",
# "asan", "fuzz"); STANDIN_NINJA_LOG, when set, is the ninja log every build
# leaves.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<'EOF'
#!/usr/bin/env bash
set -eu
if [ "$1" = --preset ]; then mkdir -p "build/$2"; exit 0; fi
if [ "$1" = --build ] && [ "$2" = --preset ]; then
  if [ -n "${STANDIN_NINJA_LOG:-}" ]; then cp "$STANDIN_NINJA_LOG" "build/$3/.ninja_log"; fi
  # A build that keeps one core busy for a second or two.
  if [ -n "${STANDIN_BUSY:-}" ]; then end=$((SECONDS + 2)); while [ $SECONDS -lt $end ]; do :; done; fi
  echo "[1/1] the $3 build"
  exit 0
fi
echo "stand-in cmake: unexpected $*" >&2
exit 2
EOF
cat >"$scratch/bin/ctest" <<'EOF'
#!/usr/bin/env bash
set -eu
[ "$1" = --preset ] || { echo "stand-in ctest: unexpected $*" >&2; exit 2; }
mkdir -p "build/$2/Testing/Temporary"
echo "the $2 tests' log" >"build/$2/Testing/Temporary/LastTest.log"
case " ${STANDIN_FAIL:-} " in
  *" $2 "*) echo "The following tests FAILED: a $2 test"; exit 8 ;;
esac
echo "100% tests passed, 0 tests failed out of 1"
EOF
chmod +x "$scratch/bin/cmake" "$scratch/bin/ctest"

# run NAME [VARIABLE=VALUE…]: scripts/test in a fresh copy; sets $repo,
# $said (what it printed) and $status.
run() {
  case_name="$1"
  shift
  repo="$scratch/$case_name"
  mkdir -p "$repo/scripts"
  cp "$source_dir/scripts/test" "$source_dir/scripts/env.sh" "$repo/scripts/"
  printf '#!/usr/bin/env bash\nexit 0\n' >"$repo/scripts/bootstrap"
  cat >"$repo/scripts/fuzz" <<'EOF'
#!/usr/bin/env bash
echo "the fuzz run"
case " ${STANDIN_FAIL:-} " in *" fuzz "*) exit 1 ;; esac
EOF
  chmod +x "$repo/scripts/bootstrap" "$repo/scripts/fuzz"
  status=0
  said="$(cd "$repo" && env -u ZENTROL_PRUNE_BUILDS -u ZENTROL_SKIP_FUZZ -u ZENTROL_SKIP_SANITIZERS \
    PATH="$scratch/bin:$PATH" ZENTROL_JOBS=2 "$@" scripts/test 2>&1)" || status=$?
}

says() { grep -qxF -- "$1" <<<"$said" || fail "does not say “$1”:"$'\n'"$said"; }
says_not() { ! grep -qF -- "$1" <<<"$said" || fail "says “$1”:"$'\n'"$said"; }
kept() { [ -e "$repo/$1" ] || fail "$1 is gone"; }
gone() { [ ! -e "$repo/$1" ] || fail "$1 is left"; }
# ends_with FAILED… -- LOG…: the run ends (before its time table) naming
# the failed stages, then their logs.
ends_with() {
  local expected="== failed (each stage lists its failed tests above):" logs=0 each
  for each in "$@"; do
    if [ "$each" = -- ]; then
      logs=1
      expected+=$'\n'"== the logs of the failed stages, kept with their build trees:"
    else
      expected+=$'\n'"  $each"
    fi
  done
  local ending
  ending="$(awk '/^== failed \(/ { on = 1 } /^== time by stage/ { on = 0 } on' <<<"$said")"
  [ "$ending" = "$expected" ] || fail "ends with"$'\n'"$ending"$'\n'"instead of"$'\n'"$expected"
}

log_of() { echo "$repo/build/$1/Testing/Temporary/LastTest.log"; }

# A failed stage, pruned: its tree stays with its log, the passed trees go,
# and the run ends naming the failure and the log.
run "pruned" ZENTROL_PRUNE_BUILDS=1 STANDIN_FAIL=default
[ "$status" = 1 ] || fail "exit status $status"
kept build/default/Testing/Temporary/LastTest.log
gone build/asan
gone build/fuzz
says "== keeping build/default: its tests failed; their log is $(log_of default)"
ends_with "default tests" -- "$(log_of default)"
says_not "All tests passed."

# The same without the prune: every tree stays, and the log is named too.
run "plain" STANDIN_FAIL=default
[ "$status" = 1 ] || fail "exit status $status"
kept build/default/Testing/Temporary/LastTest.log
kept build/asan
kept build/fuzz
ends_with "default tests" -- "$(log_of default)"

# Two failed stages, the fuzz run among them: both logs, in the run's order.
run "fuzz and sanitizers" ZENTROL_PRUNE_BUILDS=1 STANDIN_FAIL="fuzz asan"
[ "$status" = 1 ] || fail "exit status $status"
gone build/default
kept build/fuzz/fuzz-short.log
kept build/asan/Testing/Temporary/LastTest.log
ends_with "fuzz targets" "asan tests" -- "$repo/build/fuzz/fuzz-short.log" "$(log_of asan)"

# Every stage passes: the trees go and the run says so.
run "passed" ZENTROL_PRUNE_BUILDS=1
[ "$status" = 0 ] || fail "exit status $status"
gone build/default
gone build/asan
gone build/fuzz
says "All tests passed."
says_not "== failed"

# The summary of a build that followed another in the same tree: ninja
# appends each build's steps to its log, and a step with two outputs has a
# line for each. Only the latest build counts, each step once: 6 s and 10 s
# of work in 16 s on 2 cores.
cat >"$scratch/ninja_log" <<'EOF'
# ninja log v5
0	8000	0	core/a.cpp.o	1111
100	9000	0	core/b.cpp.o	2222
9000	20000	0	bin/cold-app	3333
0	6000	0	core/c.cpp.o	4444
6000	16000	0	lib/libz.so	5555
6000	16000	0	lib/libz.so.1	5555
EOF
run "summary" ZENTROL_SKIP_FUZZ=1 ZENTROL_SKIP_SANITIZERS=1 STANDIN_NINJA_LOG="$scratch/ninja_log" STANDIN_BUSY=1
[ "$status" = 0 ] || fail "exit status $status"
says "== build/default/.ninja_log: 16 s of steps in 16 s"
# How busy the cores were is the CPU the build used, never more than all of
# them: the stand-in kept one core of two busy.
busy="$(sed -n 's/^== the build took [0-9]* s and [0-9]* s of CPU: \([0-9]*\)% of 2 cores$/\1/p' <<<"$said")"
[ -n "$busy" ] || fail "says nothing of the CPU the build used:"$'\n'"$said"
[ -z "$busy" ] || { [ "$busy" -ge 1 ] && [ "$busy" -le 60 ]; } || fail "one core of two busy said as $busy%:"$'\n'"$said"
says "  compile     6.0  core/c.cpp.o"
says "  link       10.0  lib/libz.so"
says_not "cold-app"
says_not "core/a.cpp.o"
[ "$(grep -c "libz.so" <<<"$said")" = 1 ] || fail "the two outputs of one step are listed apart:"$'\n'"$said"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "scripts/test: every case holds"
