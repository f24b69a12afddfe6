// Filling a plan outline of many corners, as a prism drawn from a surveyed plot is: its
// triangles, and the picker's shape of the patch that draws it. Counter: the triangles.
#include <benchmark/benchmark.h>

#include "bench/benchoutline.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/picking.hpp"
#include "platform/graphics/polygons.hpp"

namespace {

std::vector<hg::Vec3> wavy(std::size_t n) {
  std::vector<hg::Vec3> p;
  for (const auto& q : gn::bench::wavy_outline(n)) p.push_back({q[0], q[1], 0});
  return p;
}

void BM_OutlineFill(benchmark::State& state) {
  const std::vector<hg::Vec3> poly = wavy(static_cast<std::size_t>(state.range(0)));
  std::vector<std::array<std::size_t, 3>> tris;
  std::vector<hg::Crossing> crossings;
  for (auto _ : state) {
    hg::triangulate(poly, tris, crossings);
    benchmark::DoNotOptimize(tris.data());
  }
  state.counters["triangles"] = double(tris.size());
}
BENCHMARK(BM_OutlineFill)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The picker's shape of a patch drawing the outline (made anew each time).
void BM_OutlinePickShape(benchmark::State& state) {
  hg::reset();
  const std::vector<hg::Vec3> poly = wavy(static_cast<std::size_t>(state.range(0)));
  std::vector<double> x, y;
  for (const hg::Vec3& p : poly) x.push_back(p.x), y.push_back(p.y);
  const hg::Handle ax = hg::axes(hg::figure());
  const hg::Handle p = hg::patch(
      ax, {{"XData", rt::Value::column(x)}, {"YData", rt::Value::column(y)}, {"FaceColor", "g"}});
  for (auto _ : state) {
    hg::set(p, "FaceColor", "g");  // a change, so that the shape is made again
    benchmark::DoNotOptimize(hg::pick_shape(p).get());
  }
  hg::reset();
}
BENCHMARK(BM_OutlinePickShape)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
