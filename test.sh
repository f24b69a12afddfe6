#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Tests labelled gui need a display: without one they run under xvfb-run.
# Under CI (CI=true) one more build follows in a folder of its own beside the build
# (<build>-sanitize): the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer, where
# every test but the window tests runs once more, each program also linked for the
# one-definition check.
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
# Every test of the build folder $1: the others in parallel, then the window tests.
run_tests() (
  cd "$1"
  local status=0
  ctest --output-on-failure --parallel "$jobs" -LE gui || status=1
  if [[ -n "$(ctest -N -L gui | grep -E '^ *Test +#' || true)" ]]; then
    if [[ -z "${DISPLAY:-}" ]]; then
      xvfb-run -a -s "-screen 0 1600x1200x24" bash -c "$(declare -f wm_running gui_tests); gui_tests" ||
        status=1
    elif wm_running; then
      ctest --output-on-failure -L gui || status=1
    else
      echo "test.sh: no window manager runs on display $DISPLAY; the window tests need one and were not run" >&2
      status=1
    fi
  fi
  return $status
)
status=0
run_tests "$build" || status=1
if [[ "${CI:-}" == "true" ]]; then
  # One more build: every library, program and test under the sanitizers, each program also
  # linked with GCC's link-time type comparison, so that two types of one name in one program
  # stop this build and are named (cmake/odrcheck.cmake, cmake/sanitize.cmake). Warnings are the
  # first build's to hold: the compiler's warnings under instrumentation give false alarms.
  if GN_BUILD_DIR="$lane" ./scripts/build.sh -DGN_SANITIZE_ALL=ON -DGN_ODR_CHECK=ON -DGN_WERROR=OFF; then
    # Every test but the window tests (they run one at a time and would double CI's time), and
    # every program they start: a report of any of them fails the run (scripts/sanitizerlane.sh).
    # GNU Octave, which is not instrumented, cannot load an instrumented plug-in: the plug-in's
    # tests through Octave run in the first build only (its projection's own tests run here).
    (cd "$lane" && "$here/scripts/sanitizerlane.sh" \
      ctest --output-on-failure --parallel "$jobs" -LE gui -E '^IsolineMex\.') || status=1
  else
    echo "test.sh: the sanitizer lane did not build (above); a program that links two different types of one name is named there (\"violates the C++ One Definition Rule\")" >&2
    status=1
  fi
fi
exit $status
