// The map tools' ray casting on towns from a thousand to a million triangles, with a thousand
// to a hundred thousand map points, in the three sky projections, on one thread and on all
// cores: how the time grows with the scene. A town of n boxes has 10 n triangles; its points
// are spread over the free land at the spacing that gives the asked count.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "tools/common/synthetic_town.hpp"
#include "tools/energymap/energymap.hpp"
#include "tools/sunmap/sunmap.hpp"
#include "tools/sunmap_proj/sunmap_proj.hpp"

namespace {

using namespace gn::tools;

constexpr double kBlock = 30;

// A town of about `triangles` triangles with about `points` map points among its boxes.
SceneInput town(std::int64_t triangles, std::int64_t points) {
  const int boxes = static_cast<int>(std::max<std::int64_t>(1, triangles / 10));
  // About 60 % of a block is free land.
  const double free_area = 0.6 * kBlock * kBlock * boxes;
  const double spacing = std::sqrt(free_area / static_cast<double>(points));
  return synthetic_town({.boxes = boxes, .block = kBlock, .point_spacing = spacing, .seed = 7});
}

SkyProjection projection(std::int64_t p) {
  return p == 0 ? SkyProjection::Stereographic
                : p == 1 ? SkyProjection::Equivalent
                         : SkyProjection::Orthographic;
}

void count(benchmark::State& state, const SceneInput& s, int threads) {
  state.counters["points"] = double(s.PX.size());
  state.counters["triangles"] = double(s.faces.size() / 3);
  state.counters["threads"] = threads;
}

using FactorMapTool = SunmapResult (*)(SunmapJob&, const SunmapOptions&, const StageReport&);

// Args: triangles, points, projection (0 stereographic, 1 equivalent, 2 orthographic), threads.
void factor_map(benchmark::State& state, FactorMapTool tool) {
  SunmapJob job;
  job.scene = town(state.range(0), state.range(1));
  job.grid = 40;
  const int threads = static_cast<int>(state.range(3));
  omp_set_num_threads(threads);
  for (auto _ : state) {
    SunmapJob work = job;
    benchmark::DoNotOptimize(tool(work, {projection(state.range(2)), true}, {}));
  }
  count(state, job.scene, threads);
}

void BM_TownSunmap(benchmark::State& state) { factor_map(state, sunmap); }
void BM_TownSunmapProj(benchmark::State& state) { factor_map(state, sunmap_proj); }

// Ten days of a year at 15-minute steps (the projection argument is not used).
void BM_TownEnergymap(benchmark::State& state) {
  gn::energymap::Job job;
  job.scene = town(state.range(0), state.range(1));
  job.nbg1 = 96;
  job.nbg2 = 10;
  job.hour1 = 0;
  job.hour2 = 24;
  job.latitude = 45;
  const int threads = static_cast<int>(state.range(3));
  omp_set_num_threads(threads);
  for (auto _ : state) benchmark::DoNotOptimize(gn::energymap::compute(job, {}, nullptr));
  count(state, job.scene, threads);
}

void town_args(benchmark::internal::Benchmark* b, bool projections) {
  b->ArgNames({"triangles", "points", "projection", "threads"});
  for (std::int64_t t : {1000, 10000, 100000, 1000000})
    for (std::int64_t p : {1000, 10000, 100000})
      for (std::int64_t proj : {0, 1, 2}) {
        if (!projections && proj != 2) continue;
        for (std::int64_t threads : {1, 8}) b->Args({t, p, proj, threads});
      }
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

BENCHMARK(BM_TownSunmap)->Apply([](auto* b) { town_args(b, true); });
BENCHMARK(BM_TownSunmapProj)->Apply([](auto* b) { town_args(b, true); });
BENCHMARK(BM_TownEnergymap)->Apply([](auto* b) { town_args(b, false); });

}  // namespace
