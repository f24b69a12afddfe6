#!/usr/bin/env bash
# Builds and runs the survey of damaged pictures: every whole picture of the writers' corpus
# (tests/fixtures/pictures/writers, or the folder given) is cut, zeroed over ranges and has
# ranges removed at places spread over it, and read as the picture windows read it. Prints the
# Markdown table of how many damaged files are taken, per format and writer (progress on stderr).
#   bench/picture_damage_survey.sh [--places=N] [--only=TEXT] [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GN_BUILD_DIR:-build}
[[ -f "$build/build.ninja" ]] || ./scripts/build.sh
cmake --build "$build" --target picture_damage_survey >&2
exec "$build/bench/picture_damage_survey" "$@"
