#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Tests labelled gui need a display: without one they run under xvfb-run.
# Under CI (CI=true) two more builds follow, each in a folder of its own beside the build: the
# one-definition check (<build>-odr) and the sanitizer lane (<build>-sanitize), where every test
# but the window tests runs once more with the whole tree under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
build=${GN_BUILD_DIR:-build}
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
# Every test of the build folder $1: the others in parallel, then the window tests unless $2 is
# "nogui"; $3, when given, names tests left out (a ctest -E pattern).
run_tests() (
  cd "$1"
  local status=0
  local out=()
  [[ -n "${3:-}" ]] && out=(-E "$3")
  ctest --output-on-failure --parallel "$jobs" -LE gui "${out[@]}" || status=1
  if [[ "${2:-}" != nogui && -n "$(ctest -N -L gui | grep -E '^ *Test +#' || true)" ]]; then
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
  # Every program linked with GCC's link-time type comparison: two types of one name in one
  # program stop this build and are named (cmake/odrcheck.cmake).
  if ! GN_BUILD_DIR="$build-odr" ./scripts/build.sh -DGN_ODR_CHECK=ON; then
    echo "test.sh: the one-definition check failed: a program links two different types of one name (above)" >&2
    status=1
  fi
  # The sanitizer lane, every test but the window tests (they run one at a time and would double
  # CI's time). Reports go to files, so that one made in a program a test starts (a console
  # tool, a window program) fails the run even where its test does not see it. A test that
  # preloads a library of its own puts it before the sanitizer's run-time: allowed.
  # GNU Octave, which is not instrumented, cannot load an instrumented plug-in: the plug-in's
  # tests through Octave run in the first build only (its projection's own tests run here).
  lane_out='^IsolineMex\.'
  # Warnings are the first build's to hold: the compiler's warnings under instrumentation give
  # false alarms.
  if GN_BUILD_DIR="$build-sanitize" ./scripts/build.sh -DGN_SANITIZE_ALL=ON -DGN_WERROR=OFF; then
    reports=$(mktemp -d)
    ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:verify_asan_link_order=0:log_path=$reports/asan" \
      UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan" \
      run_tests "$build-sanitize" nogui "$lane_out" || status=1
    # A report fails the run; a warning alone (a program that ends on a stack of its own making,
    # a child of clone) is shown.
    for report in "$reports"/*; do
      [[ -e "$report" ]] || continue
      if grep -qE "ERROR: [A-Za-z]+Sanitizer|runtime error:" "$report"; then
        echo "test.sh: the sanitizers reported ($(basename "$report")):" >&2
        status=1
      else
        echo "test.sh: the sanitizers warned ($(basename "$report")):" >&2
      fi
      cat "$report" >&2
    done
    rm -rf "$reports"
  else
    status=1
  fi
fi
exit $status
