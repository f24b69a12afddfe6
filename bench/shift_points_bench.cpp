// Moving the map points off the scene's plan edge lines, as every map tool does first, on
// synthetic towns up to a million triangles and a hundred thousand points, on one thread and
// on all cores.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "tools/common/geometry.hpp"
#include "tools/common/synthetic_town.hpp"

namespace {

using namespace gn::tools;

constexpr double kBlock = 30;

// A town of about `triangles` triangles with about `points` map points among its boxes.
SceneInput town(std::int64_t triangles, std::int64_t points) {
  const int boxes = static_cast<int>(std::max<std::int64_t>(1, triangles / 10));
  const double free_area = 0.6 * kBlock * kBlock * boxes;  // about 60 % of a block is free
  const double spacing = std::sqrt(free_area / static_cast<double>(points));
  return synthetic_town({.boxes = boxes, .block = kBlock, .point_spacing = spacing, .seed = 7});
}

void BM_ShiftPointsOffEdges(benchmark::State& state) {
  const SceneInput s = town(state.range(0), state.range(1));
  const int threads = state.range(2) == 0 ? 1 : omp_get_max_threads();
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> px = s.PX, py = s.PY;
    state.ResumeTiming();
    shift_points_off_edges(s.faces, s.X, s.Y, px, py);
    benchmark::DoNotOptimize(px.data());
  }
  omp_set_num_threads(before);
  state.counters["points"] = double(s.PX.size());
  state.counters["triangles"] = double(s.faces.size() / 3);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ShiftPointsOffEdges)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
