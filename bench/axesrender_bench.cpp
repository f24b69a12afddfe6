// The axes renderer at the scale of a large imported model: a patch of 1,000,000 flat-coloured
// triangles. Building its draw list, redrawing it (software GL under Xvfb in CI), and
// rebuilding after a change of one small patch beside it. Run under a display (xvfb-run -a).
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <memory>

#include "bench/benchqt.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/drawlist.hpp"

namespace {

constexpr std::size_t kSide = 708;  // (708 - 1)^2 * 2 = 999,698 triangles

// A wavy terrain of kSide x kSide vertices, two triangles per grid cell, one RGB per face.
hg::Handle big_patch(hg::Handle ax) {
  const std::size_t nv = kSide * kSide, cells = (kSide - 1) * (kSide - 1), nf = 2 * cells;
  std::vector<double> v(nv * 3), f(nf * 3), c(nf * 3);
  for (std::size_t i = 0; i < kSide; ++i)
    for (std::size_t j = 0; j < kSide; ++j) {
      const std::size_t k = i + j * kSide;
      const double x = static_cast<double>(i) / kSide, y = static_cast<double>(j) / kSide;
      v[k] = x, v[k + nv] = y, v[k + 2 * nv] = 0.05 * std::sin(12 * x) * std::cos(9 * y);
    }
  std::size_t t = 0;
  for (std::size_t i = 0; i + 1 < kSide; ++i)
    for (std::size_t j = 0; j + 1 < kSide; ++j) {
      const double a = static_cast<double>(i + j * kSide + 1), b = a + 1, d = a + kSide, e = d + 1;
      for (const auto& tri : {std::array<double, 3>{a, b, e}, std::array<double, 3>{a, e, d}}) {
        for (std::size_t q = 0; q < 3; ++q) f[t + q * nf] = tri[q];
        c[t] = static_cast<double>(i) / kSide, c[t + nf] = static_cast<double>(j) / kSide, c[t + 2 * nf] = 0.5;
        ++t;
      }
    }
  return hg::patch(ax, {{"Vertices", rt::Value::matrix(nv, 3, v)}, {"Faces", rt::Value::matrix(nf, 3, f)},
                        {"FaceVertexCData", rt::Value::matrix(nf, 3, c)}, {"FaceColor", "flat"},
                        {"EdgeColor", "none"}, {"FaceLighting", "none"}});
}

struct Scene {
  hg::Handle fig, ax, big;
  std::vector<hg::Handle> small;
  gn::bench::ShownAxes shownaxes;
  hgqt::AxesView* view = nullptr;
  explicit Scene(bool shown, bool lit = false, const char* edges = "none") {
    hg::reset();
    fig = hg::figure({{"Position", rt::Value::row({0, 0, 800, 600})}});
    ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", rt::Value::row({60, 50, 700, 500})},
                        {"View", rt::Value::row({-37.5, 30})}});
    big = big_patch(ax);
    hg::set(big, "EdgeColor", edges);
    if (lit) {
      hg::set(big, "FaceLighting", "gouraud");
      hg::light(ax, {{"Position", rt::Value::row({1, 0, 1})}});
    }
    for (int i = 0; i < 100; ++i)
      small.push_back(hg::patch(ax, {{"XData", rt::Value::column({0, 0.01, 0})},
                                     {"YData", rt::Value::column({0, 0, 0.01})},
                                     {"ZData", rt::Value::column({0.1, 0.1, 0.1})}, {"FaceColor", "r"}}));
    if (shown) {
      shownaxes = gn::bench::showaxes(ax, 800, 600);
      view = shownaxes.view;
    }
  }
  ~Scene() {
    shownaxes.area.reset();
    hg::reset();
  }
};

void BM_BuildDrawList1MTriangles(benchmark::State& state) {
  Scene scene(false);
  hgqt::DrawList list(scene.ax);
  for (auto _ : state) {
    list.invalidate(scene.big);
    list.update();
  }
  state.counters["triangles"] = static_cast<double>(list.items()[0]->tri_xyz.size() / 9);
}
BENCHMARK(BM_BuildDrawList1MTriangles)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Redraw1MTriangles(benchmark::State& state) {
  Scene scene(true);
  scene.view->grab_frame();  // first frame: the draw list and the GPU buffers
  for (auto _ : state) benchmark::DoNotOptimize(scene.view->grab_frame());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Redraw1MTriangles)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The same with a light and Gouraud shading, as imported models are drawn.
void BM_Redraw1MTrianglesLit(benchmark::State& state) {
  Scene scene(true, true);
  scene.view->grab_frame();
  for (auto _ : state) benchmark::DoNotOptimize(scene.view->grab_frame());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Redraw1MTrianglesLit)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Edges in the faces' colours, as the sky masks draw them: "flat" (the edges two faces of one
// colour share left out) against "interp" (every edge; here the same picture), and "none".
const char* const kEdges[] = {"none", "flat", "interp"};

void BM_BuildDrawList1MTrianglesEdges(benchmark::State& state) {
  Scene scene(false, false, kEdges[state.range(0)]);
  hgqt::DrawList list(scene.ax);
  for (auto _ : state) {
    list.invalidate(scene.big);
    list.update();
  }
  state.SetLabel(kEdges[state.range(0)]);
}
BENCHMARK(BM_BuildDrawList1MTrianglesEdges)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each frame turned a little, so that every triangle is drawn again (no kept picture).
void BM_Redraw1MTrianglesEdges(benchmark::State& state) {
  Scene scene(true, false, kEdges[state.range(0)]);
  scene.view->grab_frame();
  double az = -37.5;
  for (auto _ : state) {
    az += 0.01;
    hg::set(scene.ax, "View", rt::Value::row({az, 30}));
    benchmark::DoNotOptimize(scene.view->grab_frame());
  }
  state.SetLabel(kEdges[state.range(0)]);
}
BENCHMARK(BM_Redraw1MTrianglesEdges)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_RebuildOneSmallPatchBesideTheBigOne(benchmark::State& state) {
  Scene scene(false);
  hgqt::DrawList list(scene.ax);
  list.update();
  std::size_t k = 0;
  double rebuilt = 0;
  for (auto _ : state) {
    const hg::Handle p = scene.small[k++ % scene.small.size()];
    hg::set(p, "FaceColor", k % 2 ? "g" : "b");
    list.invalidate(p);
    list.update();
    rebuilt += static_cast<double>(list.rebuilt());
  }
  state.counters["rebuilt_per_change"] = rebuilt / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RebuildOneSmallPatchBesideTheBigOne)->Unit(benchmark::kMicrosecond);

}  // namespace

GN_QT_BENCHMARK_MAIN()
