// Shadows and the fast sky mask of a 100,000-triangle scene: the work done on every step of a
// sun or view-point drag.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "bench/benchtown.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

using gn::bench::Town;

// The town is built on the first call and kept for the whole process, so the benchmarks here share
// one scene. Each calls this before its timing loop, which keeps the building out of the measured
// time.
const Town& scene() {
  static const Town t = gn::bench::town(100000);
  return t;
}

// A unit vector: the third component is what the other two leave, sqrt(1 - 0.09 - 0.36) =
// sqrt(0.55), about 0.742. Change 0.3 or -0.6 and the squares under the root must follow.
const std::array<double, 3> kSun{0.3, -0.6, std::sqrt(1 - 0.09 - 0.36)};

// The points are made again inside the loop, so the time reported covers that conversion and both
// castshadow calls together.
void BM_GroundAndPlanShadow(benchmark::State& state) {
  const Town& t = scene();
  for (auto _ : state) {
    const gn::Points p = gn::points(t.X, t.Y, t.Z);
    benchmark::DoNotOptimize(gn::castshadow(p, kSun, 0, 0));
    benchmark::DoNotOptimize(gn::castshadow(p, kSun, 1.5, 270));
  }
}
BENCHMARK(BM_GroundAndPlanShadow)->Unit(benchmark::kMillisecond);

// Unlike the benchmark above, the points and the edge value are made once before the loop, so only
// solidshadow is timed.
void BM_SolidShadow(benchmark::State& state) {
  const Town& t = scene();
  const gn::Points p = gn::points(t.X, t.Y, t.Z);
  const rt::Value edges = t.edges.to_value();
  for (auto _ : state) benchmark::DoNotOptimize(gn::solidshadow(p, kSun, edges));
}
BENCHMARK(BM_SolidShadow)->Unit(benchmark::kMillisecond);

void BM_FastMask(benchmark::State& state) {
  const Town& t = scene();
  gn::MaskView v;
  v.P0 = {1500, 800, 1.5};
  v.projection = "stereography";
  v.north = 20;
  for (auto _ : state) benchmark::DoNotOptimize(gn::fastmask(v, t.X, t.Y, t.Z, t.faces, t.colours));
}
BENCHMARK(BM_FastMask)->Unit(benchmark::kMillisecond);

// The whole refresh of a main window whose scene is the town, its plan cut being the town
// too: what one step of a sun drag costs.
void BM_UpdateShadows(benchmark::State& state) {
  hg::HeadlessApp app;
  gn::testing::EnvGuard env;
  env.set("GNOMARA", GN_STAGE_DIR);
  // A nonzero result ends the run here, before the window is made and before the timing loop is
  // entered.
  if (gn::createconfiggnomara() != 0) {
    state.SkipWithError("no configuration");
    return;
  }
  gn::register_gnomara();
  const hg::Handle fig = gn::createmainwindow();
  const Town& t = scene();
  const rt::Value X = rt::Value::column(t.X), Y = rt::Value::column(t.Y),
                  Z = rt::Value::column(t.Z);
  const rt::Value F = t.faces.to_value();
  for (const auto& [k, v] : {std::pair<const char*, rt::Value>{"X", X}, {"Y", Y}, {"Z", Z},
                             {"Faces", F}, {"Frontier", t.edges.to_value()}, {"X0", X},
                             {"Y0", Y}, {"Z0", Z}, {"Faces0", F}})
    hg::setappdata(fig, k, v);
  hg::setappdata(fig, "ActiveSun", 1.0);
  hg::setappdata(fig, "ProjectionType", rt::Value("stereography"));
  // The same view point and projection as in BM_FastMask, and below the same sun as kSun, so the
  // timings concern one situation.
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({1500, 800, 1.5}));
  for (const char* k : {"Shadow3D", "SolidShadows", "Shadow2D"}) hg::setappdata(fig, k, 1.0);
  hg::setappdata(fig, "directionS", rt::Value::row({kSun[0], kSun[1], kSun[2]}));
  // Nothing in the scene or the sun changes between iterations, hence "force" on each call.
  for (auto _ : state) gn::updateshadows(fig, "force");
}
BENCHMARK(BM_UpdateShadows)->Unit(benchmark::kMillisecond);

}  // namespace
