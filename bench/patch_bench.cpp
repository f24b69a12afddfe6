// A large patch as the shadow and mesh views use it: 100,000 triangles whose vertices,
// faces and colours are replaced while the user drags, and pressed on to pick it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"

namespace {

constexpr std::size_t kCols = 250, kRows = 200;  // quads: 2 triangles each, 100,000 in all
constexpr std::size_t kVertsX = kCols + 1, kVertsY = kRows + 1;

// An n by 3 matrix stored column by column: x fills the first n slots, y the next n, z the last n.
// Vertex (i, j) has the zero-based row i + j * kVertsX, the numbering that faces() relies on. lift
// raises the whole surface without changing its shape.
rt::Value vertices(double lift) {
  const std::size_t n = kVertsX * kVertsY;
  std::vector<double> v(3 * n);
  for (std::size_t j = 0; j < kVertsY; ++j)
    for (std::size_t i = 0; i < kVertsX; ++i) {
      const std::size_t k = i + j * kVertsX;
      v[k] = static_cast<double>(i);
      v[k + n] = static_cast<double>(j);
      v[k + 2 * n] = lift + std::sin(0.05 * static_cast<double>(i + j));
    }
  return rt::Value::matrix(n, 3, v);
}

// Flipping swaps the last two corners of each triangle, which reverses its winding but covers the
// same area, so both variants have equal size and differ in content.
rt::Value faces(bool flipped) {
  const std::size_t nf = 2 * kCols * kRows;
  std::vector<double> f(3 * nf);
  std::size_t t = 0;
  auto add = [&](std::size_t a, std::size_t b, std::size_t c) {
    // Face indices count from 1, hence the + 1. The first quad (a = 0) gives the triangles 1, 2,
    // 253 and 1, 253, 252, which share the diagonal from 1 to 253.
    f[t] = static_cast<double>(a + 1);
    f[t + nf] = static_cast<double>(flipped ? c + 1 : b + 1);
    f[t + 2 * nf] = static_cast<double>(flipped ? b + 1 : c + 1);
    ++t;
  };
  for (std::size_t j = 0; j < kRows; ++j)
    for (std::size_t i = 0; i < kCols; ++i) {
      const std::size_t a = i + j * kVertsX;
      add(a, a + 1, a + 1 + kVertsX);
      add(a, a + 1 + kVertsX, a + kVertsX);
    }
  return rt::Value::matrix(nf, 3, f);
}

// One value per vertex, in the row order of vertices(): a ramp from shift to shift + 96 that
// starts again every 97 vertices.
rt::Value colors(double shift) {
  const std::size_t n = kVertsX * kVertsY;
  std::vector<double> c(n);
  for (std::size_t k = 0; k < n; ++k) c[k] = shift + static_cast<double>(k % 97);
  return rt::Value::matrix(n, 1, c);
}

// The graphics state is shared by the process and reset at both ends of the lifetime, so only one
// Scene may exist at a time.
struct Scene {
  hg::Handle fig = 0, ax = 0, patch = 0;
  Scene() {
    hg::reset();
    fig = hg::figure({{"Position", rt::Value::row({100, 100, 600, 500})}});
    ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", rt::Value::row({51, 51, 500, 400})}});
    patch = hg::patch(ax, {{"Vertices", vertices(0)},
                           {"Faces", faces(false)},
                           {"FaceVertexCData", colors(0)},
                           {"FaceColor", "interp"},
                           {"EdgeColor", "none"},
                           {"ButtonDownFcn", [] {}}});
    hg::view(ax, 3);
  }
  ~Scene() { hg::reset(); }
};

template <typename MakeValue>
void set_each_time(benchmark::State& state, const char* property, MakeValue make) {
  Scene scene;
  // Both values are built before the loop, so the time covers the set alone and not the making of
  // 100,000 triangles.
  const rt::Value a = make(false), b = make(true);
  bool flip = false;
  for (auto _ : state) {
    hg::set(scene.patch, property, flip ? b : a);
    flip = !flip;
  }
}

void BM_SetVertices100kTriangles(benchmark::State& state) {
  set_each_time(state, "Vertices", [](bool f) { return vertices(f ? 0.5 : 0); });
}
BENCHMARK(BM_SetVertices100kTriangles)->Unit(benchmark::kMicrosecond);

void BM_SetFaces100kTriangles(benchmark::State& state) {
  set_each_time(state, "Faces", [](bool f) { return faces(f); });
}
BENCHMARK(BM_SetFaces100kTriangles)->Unit(benchmark::kMicrosecond);

void BM_SetFaceVertexCData100kTriangles(benchmark::State& state) {
  set_each_time(state, "FaceVertexCData", [](bool f) { return colors(f ? 1 : 0); });
}
BENCHMARK(BM_SetFaceVertexCData100kTriangles)->Unit(benchmark::kMicrosecond);

// A press over the middle of the patch: the hit test finds it among its faces.
void BM_PressOn100kTriangles(benchmark::State& state) {
  Scene scene;
  // The point lies on the surface at lift 0: 125.3 + 100.7 = 226 is the i + j of the height
  // formula. It falls inside a triangle, clear of the quad's edges and diagonal.
  const std::array<double, 4> at = hg::data_to_pixels(scene.ax, 125.3, 100.7, std::sin(0.05 * 226));
  for (auto _ : state) hg::press(scene.fig, {at[0], at[1]});
  state.counters["hit"] = hg::get_double(scene.fig, "CurrentObject") == scene.patch ? 1 : 0;
}
BENCHMARK(BM_PressOn100kTriangles)->Unit(benchmark::kMillisecond);

// The same press right after the vertices changed (the sun drag, then a click).
void BM_PressAfterSetVertices100kTriangles(benchmark::State& state) {
  Scene scene;
  // The lift of 1e-6 changes the data but hardly the picture, so the pixel computed once below
  // still lands on the patch for both values.
  const rt::Value a = vertices(0), b = vertices(1e-6);
  const std::array<double, 4> at = hg::data_to_pixels(scene.ax, 125.3, 100.7, std::sin(0.05 * 226));
  bool flip = false;
  for (auto _ : state) {
    // The set is kept out of the time; work it leaves for the next press is counted.
    state.PauseTiming();
    hg::set(scene.patch, "Vertices", flip ? b : a);
    flip = !flip;
    state.ResumeTiming();
    hg::press(scene.fig, {at[0], at[1]});
  }
  // 1 shows that the last press really picked the patch; with 0 the times would describe a miss.
  state.counters["hit"] = hg::get_double(scene.fig, "CurrentObject") == scene.patch ? 1 : 0;
}
BENCHMARK(BM_PressAfterSetVertices100kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
