// Camera math on the paths that run per pointer event: projecting every vertex of a large
// model for hit testing, the pick line, and the orbit of a drag step.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/graphics/camera.hpp"
#include "platform/graphics/navigation.hpp"

namespace {

hg::ViewState scene_view() {
  hg::ViewState s;
  s.xlim = {-100, 100};
  s.ylim = {-80, 120};
  s.zlim = {0, 40};
  s.viewport = {0, 0, 800, 600};
  s.projection = hg::Projection::Perspective;
  hg::axis_equal(s);
  hg::view(s, -37.5, 30);
  return s;
}

void BM_ProjectVertices(benchmark::State& state) {
  const hg::ViewState s = scene_view();
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<hg::Vec3> pts(n);
  for (std::size_t i = 0; i < n; ++i)
    pts[i] = {std::fmod(i * 0.37, 200.0) - 100, std::fmod(i * 0.73, 200.0) - 80,
              std::fmod(i * 0.11, 40.0)};
  for (auto _ : state) {
    const hg::PixelProjector to_pixel(s);
    double sum = 0;
    for (const hg::Vec3& p : pts) sum += to_pixel(p).x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ProjectVertices)->Arg(150000);

void BM_PickLine(benchmark::State& state) {
  const hg::ViewState s = scene_view();
  double px = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hg::pick_line(s, 400 + px, 300));
    px = px > 100 ? 0 : px + 1;
  }
}
BENCHMARK(BM_PickLine);

void BM_OrbitStep(benchmark::State& state) {
  hg::ViewState s = scene_view();
  hg::camva(s, s.camera_view_angle);
  for (auto _ : state) {
    hg::camorbit(s, 1.5, 0.5);
    benchmark::DoNotOptimize(s.camera_position);
  }
}
BENCHMARK(BM_OrbitStep);

}  // namespace
