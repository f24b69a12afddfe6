// Colours of a lit 200,000-vertex item computed on the processor (the lighting of a frame).
#include <benchmark/benchmark.h>

#include "platform/graphics/qt/lighting.hpp"

namespace {

void BM_LightVertices(benchmark::State& state) {
  hgqt::DrawItem it;
  const std::size_t n = 200000;
  for (std::size_t i = 0; i < n; ++i) {
    // A grid 300 vertices wide with a spacing of 10: vertex 301 lies at (10, 10, 16), since 301 %
    // 19 is 16.
    it.tri_xyz.insert(it.tri_xyz.end(), {float(i % 300) * 10, float(i / 300) * 10, float(i % 19)});
    it.tri_normal.insert(it.tri_normal.end(), {0.f, 0.f, 1.f});
    it.tri_rgba.push_back({128, 128, 128, 255});
  }
  hgqt::LightFrame f;
  f.ortho = false;
  f.eye = {-1500, -2500, 2500};
  f.lights = {{{0, 0, 1, 0}, {0.3f, 0.3f, 0.3f}}, {{0.5f, -0.3f, 0.6f, 0}, {1, 1, 1}}};
  // Declared outside the loop so that its storage can be reused from one pass to the next, as long
  // as the call keeps it.
  std::vector<float> out;
  for (auto _ : state) {
    hgqt::light_vertices(it, f, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LightVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
