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
if [[ -n "$(ctest -N -L gui | grep -E '^ *Test +#' || true)" ]]; then
  if [[ -n "${DISPLAY:-}" ]]; then
    ctest --output-on-failure -L gui || status=1
  else
    xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -L gui || status=1
  fi
fi
exit $status
