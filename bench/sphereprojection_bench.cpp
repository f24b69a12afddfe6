// The sphere projection window for a model with thousands of free edges (an imported model, a
// finely meshed panel): the equal-angle subdivision of the edges, and their curves drawn as one
// solid and one dotted line per colour (NaN breaks between the curves, as the window draws
// them) against two line objects per edge: the objects made, the draw list built and a frame
// drawn (software GL under Xvfb). Also the count of free pixels of the pixel-count window's
// picture at its size on a 1600 x 1200 screen. Run under a display (xvfb-run -a).
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdint>

#include "bench/benchqt.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/drawlist.hpp"
#include "projections/pixelfactor.hpp"
#include "projections/sphereprojection.hpp"

namespace {

// n edges of a ring of walls around the view point, 3 to 10 m high, 4 colours.
gn::OutlineEdges ring(std::size_t n) {
  gn::OutlineEdges e;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    const double r = 20 + 5 * std::sin(7 * t), h = 3 + 7 * (0.5 + 0.5 * std::cos(3 * t));
    e.P1.push_back({r * std::cos(t), r * std::sin(t), 0});
    e.P2.push_back({r * std::cos(t + 0.01), r * std::sin(t + 0.01), h});
    e.C12.push_back({static_cast<double>(i % 4) / 4, 0.5, 0.5});
  }
  return e;
}

void BM_SphereCurves(benchmark::State& state) {
  const gn::OutlineEdges e = ring(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gn::spherecurves({0, 0, 1.5}, e));
  state.counters["edges"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SphereCurves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The lines of the curves in an axes: as the window draws them (one solid and one dotted line
// per colour), or two lines per edge.
void drawcurves(hg::Handle ax, const gn::SphereCurves& c, const gn::OutlineEdges& e, bool grouped) {
  if (grouped) {
    gn::drawspherecurves(ax, c, e.C12);
    return;
  }
  const std::size_t np = c.XR.cols;
  for (std::size_t j = 0; j < c.XR.rows; ++j) {
    std::vector<double> x(np), y(np), z(np);
    for (std::size_t k = 0; k < np; ++k) x[k] = c.XR(j, k), y[k] = c.YR(j, k), z[k] = c.ZR(j, k);
    const rt::Value colour = rt::Value::row({e.C12[j][0], e.C12[j][1], e.C12[j][2]});
    hg::line(ax, {{"XData", rt::Value::row(x)}, {"YData", rt::Value::row(y)},
                  {"ZData", rt::Value::row(z)}, {"Color", colour}, {"HitTest", "off"}});
    hg::line(ax, {{"XData", rt::Value::row(x)}, {"YData", rt::Value::row(y)},
                  {"ZData", rt::Value::row(std::vector<double>(np, 0.0))}, {"Color", colour},
                  {"LineStyle", ":"}, {"HitTest", "off"}});
  }
}

struct Scene {
  hg::Handle fig, ax;
  gn::bench::ShownAxes shown;
  Scene() {
    hg::reset();
    fig = hg::figure({{"Position", rt::Value::row({0, 0, 640, 480})}});
    ax = hg::axes(fig, {{"Units", "pixels"}, {"Position", rt::Value::row({0, 0, 640, 480})},
                        {"XLim", rt::Value::row({-1, 1})}, {"YLim", rt::Value::row({-1, 1})},
                        {"ZLim", rt::Value::row({0, 1})}, {"DataAspectRatio", rt::Value::row({1, 1, 1})}});
    hg::view(ax, 3);
  }
  void show() { shown = gn::bench::showaxes(ax, 640, 480); }
  ~Scene() {
    shown.area.reset();
    hg::reset();
  }
};

// Making the line objects and building their draw list: range(0) edges, range(1) 1 = grouped.
void BM_SphereLinesBuild(benchmark::State& state) {
  const gn::OutlineEdges e = ring(static_cast<std::size_t>(state.range(0)));
  const gn::SphereCurves c = gn::spherecurves({0, 0, 1.5}, e);
  for (auto _ : state) {
    Scene scene;
    drawcurves(scene.ax, c, e, state.range(1) == 1);
    hgqt::DrawList list(scene.ax);
    list.update();
    benchmark::DoNotOptimize(list.items().size());
  }
  state.counters["edges"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SphereLinesBuild)->ArgsProduct({{3000}, {0, 1}})->Unit(benchmark::kMillisecond);

// One frame of the shown axes, after the first.
void BM_SphereLinesRedraw(benchmark::State& state) {
  const gn::OutlineEdges e = ring(static_cast<std::size_t>(state.range(0)));
  const gn::SphereCurves c = gn::spherecurves({0, 0, 1.5}, e);
  Scene scene;
  drawcurves(scene.ax, c, e, state.range(1) == 1);
  scene.show();
  scene.shown.view->grab_frame();
  for (auto _ : state) benchmark::DoNotOptimize(scene.shown.view->grab_frame());
}
BENCHMARK(BM_SphereLinesRedraw)->ArgsProduct({{3000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The free pixels of a 1080 x 1080 picture, half of it black.
void BM_CountFreePixels(benchmark::State& state) {
  const std::size_t side = 1080;
  rt::Value p = rt::Value::zeros({side, side, 3}, rt::ClassId::UInt8);
  std::uint8_t* d = p.mutable_typed_data<std::uint8_t>();
  for (std::size_t i = side * side / 2; i < 3 * side * side; ++i) d[i] = 255;
  for (auto _ : state) benchmark::DoNotOptimize(gn::countfreepixels(p));
}
BENCHMARK(BM_CountFreePixels)->Unit(benchmark::kMillisecond);

}  // namespace

GN_QT_BENCHMARK_MAIN()
