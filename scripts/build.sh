#!/usr/bin/env bash
# Configures and builds into build/ (or $GN_BUILD_DIR); used by run.sh and test.sh.
# Arguments are further CMake settings of that build (test.sh's extra builds).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GN_BUILD_DIR:-build}
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[[ "${CI:-}" == "true" ]] && flags+=(-DGN_WERROR=ON)
flags+=("$@")
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" "${flags[@]}"
else
  cmake -S . -B "$build" "${flags[@]}" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
