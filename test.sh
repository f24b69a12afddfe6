#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# Tests labelled gui need a display: without one they run under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
build=${GN_BUILD_DIR:-build}
cd "$build"
jobs=$(nproc)
status=0
ctest --output-on-failure --parallel "$jobs" -LE gui || status=1
# The window tests run one at a time under a light window manager, as on a user's desktop:
# windows are mapped, decorated, placed and focused by it.
gui_tests() {
  openbox --sm-disable >/dev/null 2>&1 &
  local wm=$!
  # Until the manager owns the screen, windows would open undecorated.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  local rc=0
  # Once each: a window test that fails now and then shows a race a user meets too.
  ctest --output-on-failure -L gui || rc=1
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  return $rc
}
if [[ -n "$(ctest -N -L gui | grep -E '^ *Test +#' || true)" ]]; then
  if [[ -n "${DISPLAY:-}" ]]; then
    ctest --output-on-failure -L gui || status=1
  else
    xvfb-run -a -s "-screen 0 1600x1200x24" bash -c "$(declare -f gui_tests); gui_tests" ||
      status=1
  fi
fi
exit $status
