// Sun maps on a synthetic town over a whole year at 15-minute steps: time per run, point
// steps per second and the speed-up over one thread. The evolution records are produced
// (and counted, not kept), as the tool streams them to its result file.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "tools/common/synthetic_town.hpp"
#include "tools/energymap/energymap.hpp"

namespace {

using gn::energymap::Job;

// Counts the bytes the evolution records would take in the result file.
struct CountingSink final : gn::energymap::EvolutionSink {
  std::uint64_t bytes = 0;
  void step(std::int32_t, std::int32_t, double, double) override { bytes += 24; }
  void dark() override { bytes += 4; }
  void lit(double, std::span<const std::int32_t> shaded) override {
    bytes += 12 + 4 * shaded.size();
  }
};

Job year_job(int boxes, int days) {
  Job job;
  job.scene =
      gn::tools::synthetic_town({.boxes = boxes, .block = 30, .point_spacing = 3, .seed = 7});
  job.nbg1 = 96;  // 15 minutes
  job.nbg2 = days;
  job.hour1 = 0;
  job.hour2 = 24;
  job.latitude = 45;
  return job;
}

// Args: boxes, threads (0 = all cores), evolution records (0/1), days.
void BM_EnergymapYear(benchmark::State& state) {
  const Job job = year_job(static_cast<int>(state.range(0)), static_cast<int>(state.range(3)));
  const int threads = state.range(1) ? static_cast<int>(state.range(1)) : omp_get_num_procs();
  omp_set_num_threads(threads);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    benchmark::DoNotOptimize(gn::energymap::compute(job, {}, state.range(2) ? &sink : nullptr));
    bytes = sink.bytes;
  }
  const double np = double(job.scene.PX.size());
  state.counters["points"] = np;
  state.counters["triangles"] = double(job.scene.faces.size() / 3);
  state.counters["threads"] = threads;
  state.counters["evol_MB"] = double(bytes) / 1e6;
  state.counters["point_steps/s"] =
      benchmark::Counter(np * job.nbg2 * 96, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EnergymapYear)
    ->ArgNames({"boxes", "threads", "evol", "days"})
    ->Args({144, 1, 0, 30})
    ->Args({144, 1, 0, 365})
    ->Args({144, 0, 0, 365})
    ->Args({144, 0, 1, 365})
    ->Args({576, 0, 0, 365})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// One triangle over one point for a whole year at 5-minute steps: the work of a step is
// a few hundred nanoseconds, so what is measured is the cost of sharing the steps out to
// threads. Run it beside other busy programs too: a desktop is never idle, and a tool whose
// threads wait on each other at every short step becomes many times slower there.
// Args: threads (0 = all cores).
void BM_EnergymapManyShortSteps(benchmark::State& state) {
  Job job;
  job.scene.faces = {1, 2, 3};
  job.scene.X = {-1, 1, 0};
  job.scene.Y = {-1, -1, 1};
  job.scene.Z = {3, 3, 3};
  job.scene.PX = {0};
  job.scene.PY = {0};
  job.scene.PZ = {0};
  job.nbg1 = 288;
  job.nbg2 = 365;
  job.hour1 = 0;
  job.hour2 = 24;
  job.latitude = 45;
  const int threads = state.range(0) ? static_cast<int>(state.range(0)) : omp_get_num_procs();
  omp_set_num_threads(threads);
  for (auto _ : state) {
    CountingSink sink;
    benchmark::DoNotOptimize(gn::energymap::compute(job, {}, &sink));
  }
  state.counters["threads"] = threads;
  state.counters["steps/s"] =
      benchmark::Counter(double(job.nbg1) * job.nbg2, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EnergymapManyShortSteps)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
