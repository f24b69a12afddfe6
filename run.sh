#!/usr/bin/env bash
# Installs what is missing, builds, and starts gnomara with the arguments given.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
build=${GN_BUILD_DIR:-build}
export GNOMARA="$PWD/$build/stage"
program="$GNOMARA/bin/gnomara"
if [[ ! -x "$program" ]]; then
  echo "run.sh: $program is missing after the build; see the build's output above." >&2
  exit 1
fi
exec "$program" "$@"
