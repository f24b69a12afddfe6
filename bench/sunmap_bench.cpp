// Factor-map tools on a synthetic town: rays per second, scaling with the town's size at a
// fixed density of map points, and the speed-up over one thread.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "tools/common/synthetic_town.hpp"
#include "tools/common/tool_test_support.hpp"
#include "tools/sunmap/sunmap.hpp"
#include "tools/sunmap_proj/sunmap_proj.hpp"

namespace {

using namespace gn::tools;

// Builds the job that the benchmarks time. The seed is fixed, so equal arguments ask for the same
// town; with the default block the ground grows with the number of boxes.
SunmapJob town_job(int boxes, std::int32_t grid, double block = 30) {
  SunmapJob job;
  job.scene = synthetic_town({.boxes = boxes, .block = block, .point_spacing = 3, .seed = 7});
  job.grid = grid;
  return job;
}

// Counts the cells whose centre lies in the unit disc, rim included: each comparison adds 0 or 1.
// The rates take this as the rays per map point, so the grid passed must be the job's own.
std::int64_t sky_cells(std::int32_t grid) {
  std::int64_t n = 0;
  for (double x : sky_cell_centres(grid))
    for (double y : sky_cell_centres(grid)) n += x * x + y * y <= 1;
  return n;
}

// Sets the threads the next run uses (0: all cores) and returns their number.
int use_threads(std::int64_t asked) {
  // The setting outlasts the benchmark that made it, so each benchmark that computes in this
  // process sets its own number first.
  const int threads = asked ? static_cast<int>(asked) : omp_get_num_procs();
  omp_set_num_threads(threads);
  return threads;
}

// Args: boxes, grid size, threads (0 = all cores).
void BM_Sunmap(benchmark::State& state) {
  const int threads = use_threads(state.range(2));
  const std::int32_t grid = static_cast<std::int32_t>(state.range(1));
  const SunmapJob job = town_job(static_cast<int>(state.range(0)), grid);
  for (auto _ : state) {
    // A fresh copy for each iteration leaves job as it was built, for the next iteration and the
    // counters. The copying is part of the measured time.
    SunmapJob work = job;
    benchmark::DoNotOptimize(sunmap(work, {SkyProjection::Orthographic, true}));
  }
  const double rays = double(job.scene.PX.size()) * double(sky_cells(grid));
  state.counters["points"] = double(job.scene.PX.size());
  state.counters["triangles"] = double(job.scene.faces.size() / 3);
  state.counters["threads"] = threads;
  // The library multiplies the value by the iterations and divides by the elapsed time, so rays is
  // the count for one iteration: 1,200,000 rays at 0.1 s each show as 12 million per second.
  state.counters["rays/s"] =
      benchmark::Counter(rays, benchmark::Counter::kIsIterationInvariantRate);
}
// The first two rows differ only in threads and give the speed-up; the 40-cell rows with all cores
// give the scaling with size; the last one changes only the sky grid against {256, 40, 0}.
BENCHMARK(BM_Sunmap)
    ->ArgNames({"boxes", "grid", "threads"})
    ->Args({64, 40, 1})
    ->Args({64, 40, 0})
    ->Args({128, 40, 0})
    ->Args({256, 40, 0})
    ->Args({512, 40, 0})
    ->Args({256, 100, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same ground (a 240 m square) with more and smaller boxes: twice the triangles, about
// the same points.
void BM_SunmapDenserTown(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  // boxes * block * block stays at 57,600 square metres: 64 boxes get a block of 30 m, 256 boxes
  // one of 15 m.
  const SunmapJob job = town_job(boxes, 40, 240 / std::sqrt(double(boxes)));
  omp_set_num_threads(omp_get_num_procs());
  for (auto _ : state) {
    SunmapJob work = job;
    benchmark::DoNotOptimize(sunmap(work, {SkyProjection::Orthographic, true}));
  }
  const double rays = double(job.scene.PX.size()) * double(sky_cells(40));
  state.counters["points"] = double(job.scene.PX.size());
  state.counters["triangles"] = double(job.scene.faces.size() / 3);
  state.counters["rays/s"] =
      benchmark::Counter(rays, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SunmapDenserTown)
    ->ArgNames({"boxes"})
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole program on a job file of the town: reading, computing, writing.
void BM_SunmapProgram(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  const SunmapJob job = town_job(boxes, 40);
  gn::tools::testing::TempDir dir;
  // Written once before the loop, so encoding the job is not timed, while each run of the program
  // reads the file again.
  gn::tools::testing::write_bytes(dir / "town", encode_sunmap_job(job));
  const std::string program = std::string(GN_STAGE_DIR) + "/exec/sunmap";
  for (auto _ : state) {
    const auto run = gn::tools::testing::run_tool(program, {(dir / "town").string(), "-ort"});
    if (run.status != 0) state.SkipWithError("sunmap failed");
  }
  const double rays = double(job.scene.PX.size()) * double(sky_cells(40));
  state.counters["rays/s"] =
      benchmark::Counter(rays, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SunmapProgram)
    ->ArgNames({"boxes"})
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Times sunmap_proj on the same towns. Its rate counts map points and is not multiplied by the sky
// cells, so it does not compare with the rays/s of BM_Sunmap.
void BM_SunmapProj(benchmark::State& state) {
  const int threads = use_threads(state.range(2));
  const std::int32_t grid = static_cast<std::int32_t>(state.range(1));
  const SunmapJob job = town_job(static_cast<int>(state.range(0)), grid);
  for (auto _ : state) {
    SunmapJob work = job;
    benchmark::DoNotOptimize(sunmap_proj(work, {SkyProjection::Orthographic, true}));
  }
  state.counters["points"] = double(job.scene.PX.size());
  state.counters["threads"] = threads;
  state.counters["points/s"] = benchmark::Counter(double(job.scene.PX.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SunmapProj)
    ->ArgNames({"boxes", "grid", "threads"})
    ->Args({64, 40, 1})
    ->Args({64, 40, 0})
    ->Args({128, 40, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
