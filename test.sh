#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Tests labelled gui need a display: without one they run under xvfb-run.
# Under CI (CI=true) one more build follows, in a folder of its own beside the build
# (<build>-sanitize): the sanitizer lane, where every test but the window tests runs once more
# with the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer, and whose links
# also make the one-definition check.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
if [[ "${CI:-}" == "true" ]]; then
  # The file readers' instrumented copies: the sanitizer lane below runs all their tests so.
  ./scripts/build.sh -DGN_SANITIZE=OFF
else
  ./scripts/build.sh
fi
build=${GN_BUILD_DIR:-build}
lane=$build-sanitize
here=$PWD
jobs=$(nproc)
# Each test program runs in folders of its own (home, desktop folders, temporary folder),
# removed when it ends (tests/testmain.cpp).
# Whether a window manager owns the screen (it names its check window on the root window).
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# The window tests run one at a time under a light window manager, as on a user's desktop:
# windows are mapped, decorated, placed and focused by it. Without one they would test
# another program: the run fails instead.
gui_tests() {
  # The manager keeps its settings, log and cache in a home of the run's own.
  local home
  home=$(mktemp -d)
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_DATA_HOME=$home/.local/share openbox --sm-disable >"$home/said" 2>&1 &
  local wm=$! rc=0
  # Until the manager owns the screen, windows would open undecorated.
  local end=$((${EPOCHREALTIME/./} + 5000000))
  while ((${EPOCHREALTIME/./} < end)); do
    if wm_running || ! kill -0 "$wm" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if wm_running; then
    # Once each: a window test that fails now and then shows a race a user meets too.
    ctest --output-on-failure -L gui || rc=1
  elif kill -0 "$wm" 2>/dev/null; then
    echo "test.sh: openbox did not take the screen within 5 s; the window tests need a window manager and were not run" >&2
    rc=1
  else
    echo "test.sh: openbox ended before it took the screen; the window tests need a window manager and were not run. openbox said:" >&2
    cat "$home/said" >&2
    rc=1
  fi
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  rm -rf "$home"
  return $rc
}
# The tests of the build folder $1 but the window tests, in parallel.
other_tests() (
  cd "$1"
  ctest --output-on-failure --parallel "$jobs" -LE gui
)
# The window tests of the build folder $1, one at a time.
window_tests() (
  cd "$1"
  [[ -n "$(ctest -N -L gui | grep -E '^ *Test +#' || true)" ]] || return 0
  if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a -s "-screen 0 1600x1200x24" bash -c "$(declare -f wm_running gui_tests); gui_tests"
  elif wm_running; then
    ctest --output-on-failure -L gui
  else
    echo "test.sh: no window manager runs on display $DISPLAY; the window tests need one and were not run" >&2
    return 1
  fi
)
# CI's further build, in a folder of its own beside the build (<build>-sanitize): the whole tree
# under AddressSanitizer and UndefinedBehaviorSanitizer (cmake/sanitize.cmake), every program
# linked once more with GCC's link-time type comparison, so that two types of one name in one
# program stop the build and are named (cmake/odrcheck.cmake). Warnings are the first build's to
# hold: the compiler's warnings under instrumentation give false alarms.
further_build() {
  GN_BUILD_DIR="$lane" ./scripts/build.sh -DGN_SANITIZE_ALL=ON -DGN_ODR_CHECK=ON -DGN_WERROR=OFF
}
status=0
if [[ "${CI:-}" != "true" ]]; then
  other_tests "$build" || status=1
  window_tests "$build" || status=1
  exit $status
fi
other_tests "$build" || status=1
# The further build takes the cores the window tests, one at a time, leave idle; it yields them
# to the window tests, whose windows must not wait on a compiler. Its output is shown when it
# failed.
checks=$(mktemp -d)
(
  renice -n 19 -p "$BASHPID" >/dev/null
  further_build
) >"$checks/said" 2>&1 &
builds=$!
window_tests "$build" || status=1
built=0
wait "$builds" || built=$?
if ((built != 0)); then
  cat "$checks/said"
  if grep -q '^odrlink.sh: the one-definition check of' "$checks/said"; then
    echo "test.sh: the one-definition check failed: a program links two different types of one name (above)" >&2
  else
    echo "test.sh: the sanitizer lane did not build (above)" >&2
  fi
  status=1
else
  tail -n 2 "$checks/said"
  # Every test but the window tests (they run one at a time and would double CI's time), and
  # every program they start: a report of any of them fails the run (scripts/sanitizerlane.sh).
  # GNU Octave, which is not instrumented, cannot load an instrumented plug-in: the plug-in's
  # tests through Octave run in the first build only (its projection's own tests run here).
  (cd "$lane" && "$here/scripts/sanitizerlane.sh" \
    ctest --output-on-failure --parallel "$jobs" -LE gui -E '^IsolineMex\.') || status=1
fi
rm -rf "$checks"
exit $status
