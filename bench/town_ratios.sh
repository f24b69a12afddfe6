#!/usr/bin/env bash
# Builds and runs the map tools against their Embree reference on synthetic towns and
# prints the Markdown table (a row per case as it ends; progress on stderr).
#   bench/town_ratios.sh             scenes of 1e3..1e5 triangles, 1e3 and 1e4 points
#                                    (triangles x points up to 1e8), sky grid 40, 1 and 8
#                                    threads, 30 s per run at most
#   bench/town_ratios.sh --large     1e3..1e6 triangles, 1e3..1e5 points, grids 40 and 100,
#                                    and the street town below
#   bench/town_ratios.sh --street-town  a town of 3,600 boxes (36,000 triangles) with
#                                    14,400 and 36,000 points along its streets alone
#                                    (sunmap's three projections unless --tools names others)
#   bench/town_ratios.sh --check     the tools' verdicts against the reference's
# Any list can be narrowed: --tris=1e4,1e5 --points=1e3 --grids=100 --threads=8
#   --tools=sunmap-equ,sunmap-ste,sunmap-ort,sunmap_proj,sunmap_proj-equ,sunmap_proj-ort,
#           sunmap_proj-equ-ordered,energymap
#   --steps-per-day=96 (the mean of "sunmap_proj -equ" and "-ort" is its weighted factor,
#   the reference's the share of its rays: they differ; "sunmap_proj -equ, ordered
#   reference" times the same tool against a reference that finds each ray's first face in
#   table order and adds the weights in that order, the weighted factor as the tool once
#   added it)
#   --timeout=SECONDS --max-product=N (triangles x points)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GN_BUILD_DIR:-build}
[[ -f "$build/build.ninja" ]] || ./scripts/build.sh
cmake --build "$build" --target town_ratios >&2
exec "$build/bench/town_ratios" "$@"
