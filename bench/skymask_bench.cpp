// The exact sky mask of one prism of many outline points: the mask tool's run, its result
// read back and drawn on the sun chart. Run one size per process (the peak memory of a
// process only grows) under a display (xvfb-run -a -s "-screen 0 1600x1200x24"), e.g.
// --benchmark_filter=/100000/. Counters: model_peak_MB, the process's peak resident memory
// once the mask is on its patch; peak_MB, the same once the window has drawn it; patch_MB,
// what the mask's patch holds (faces, vertices, colours).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <numbers>
#include <string>

#include "bench/benchwindow.hpp"
#include "maps/mapkeys.hpp"
#include "maps/masks.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"

namespace {

using gn::bench::settle_all;

// A round tower of n outline points, 40 m across, seen from 30 m beside it.
void BM_SkyMaskOfALongPrism(benchmark::State& state) {
  const gn::bench::MainWindowRun run;
  const hg::Handle fig = run.fig;
  const auto n = static_cast<std::size_t>(state.range(0));
  rt::Matrix outline(n, 2);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = 2 * std::numbers::pi * double(k) / double(n);
    outline(k, 0) = 20 * std::cos(a);
    outline(k, 1) = 20 * std::sin(a);
  }
  hg::setappdata(fig, "NoUpdates", 1.0);
  gn::createprism(fig, outline.to_value());
  hg::setappdata(fig, "NoUpdates", 0.0);
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({50, 0, 1.5}));
  gn::updatemesh0(fig);
  settle_all();

  rusage use{};
  for (auto _ : state) {
    gn::updatemasks(fig, "force");
    ::getrusage(RUSAGE_SELF, &use);
    state.counters["model_peak_MB"] = double(use.ru_maxrss) / 1024;
    settle_all();
  }
  ::getrusage(RUSAGE_SELF, &use);
  state.counters["peak_MB"] = double(use.ru_maxrss) / 1024;
  const hg::Handle patch = gn::maps::handlesfield(fig, "masks");
  double bytes = 0;
  for (const char* k : {"Faces", "Vertices", "FaceVertexCData"}) bytes += 8.0 * double(hg::get(patch, k).numel());
  state.counters["patch_MB"] = bytes / (1 << 20);
  state.counters["triangles"] = double(hg::get(patch, "Faces").rows());
}
BENCHMARK(BM_SkyMaskOfALongPrism)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return gn::bench::run_benchmarks(argc, argv); }
