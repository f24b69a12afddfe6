// One step of a sun drag on the main window with a 100,000-triangle model: the motion event
// through the dispatcher (sun place, date and hour, sun state, sliders, shadows following
// the sun), then what the event loop does next: the plan, 3D view and sun chart that changed
// are drawn and the window shown; and one sun step of a 3D window of such a model (100,000 to
// 1,000,000 triangles), its ground and solid shadows following. Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"):
// the views draw with OpenGL. Counters: model_ms and redraw_ms, the two halves of a step.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "bench/benchqt.hpp"
#include "bench/benchtown.hpp"
#include "bench/benchwindow.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "maps/masks.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/stlobject.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/window3d.hpp"

namespace {

using gn::bench::settle;

// A shown main window holding the town, its sun being dragged.
struct DragWindow {
  gn::bench::MainWindowRun run;
  hg::Handle fig = run.fig, axS = 0;
  QWidget* window = nullptr;

  explicit DragWindow(const char* interactive) {
    // The exact masks run a console tool: not part of a drag step.
    hg::setappdata(fig, "NoUpdates", 1.0);
    gn::createstl(fig, gn::bench::townimport(100000), "create");
    hg::setappdata(fig, "NoUpdates", 0.0);
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({1500, 800, 1.5}));
    gn::updatemesh0(fig);
    gn::updatemasks(fig, "fast");
    hg::setappdata(fig, "MaskInteractiveMode", rt::Value(interactive));
    axS = hg::getappdata(fig, "axesS").scalar();
    window = run.session->window(fig);
    settle();
    window->repaint();
    const hg::Handle sun = hg::getappdata(fig, "handles").field("sun").scalar();
    hg::press_on(sun, {0, 0, hg::Button::Left});
  }
  ~DragWindow() { hg::release(fig, {0, 0, hg::Button::Left}); }

  // The pointer moves to a chart point; the window then shows the new state. Adds the
  // seconds spent on the model and on the picture.
  void step(double x, double y, bool fastmask, double& model, double& picture) {
    // Then what the event loop does next: the views that changed are drawn and shown.
    gn::bench::timedstep(
        [&] {
          const auto px = hg::data_to_pixels(axS, x, y);
          hg::motion(fig, px[0], px[1]);
          if (fastmask) gn::updatemasks(fig, "fast");
        },
        model, picture);
  }
};

// Back and forth between two sun places of the afternoon.
constexpr std::array<std::array<double, 2>, 2> kPath{{{0.35, -0.25}, {0.2, -0.3}}};

void sundrag(benchmark::State& state, const char* interactive, bool fastmask) {
  DragWindow w(interactive);
  std::size_t k = 0;
  double model = 0, picture = 0;
  // The first steps fill the buffers that the later ones reuse.
  for (int i = 0; i < 4; ++i) {
    const auto& p = kPath[k++ % kPath.size()];
    w.step(p[0], p[1], fastmask, model, picture);
  }
  model = picture = 0;
  for (auto _ : state) {
    const auto& p = kPath[k++ % kPath.size()];
    w.step(p[0], p[1], fastmask, model, picture);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["model_ms"] = 1e3 * model / n;
  state.counters["redraw_ms"] = 1e3 * picture / n;
}

// The step as the drag does it when the shadows follow the sun.
void BM_SunDragStep(benchmark::State& state) { sundrag(state, "fast", false); }
BENCHMARK(BM_SunDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the sky mask recomputed in its fast form as well.
void BM_SunDragStepWithFastMask(benchmark::State& state) { sundrag(state, "fast", true); }
BENCHMARK(BM_SunDragStepWithFastMask)->Unit(benchmark::kMillisecond)->UseRealTime();

// The default: the shadows wait for the release.
void BM_SunDragStepShadowsStill(benchmark::State& state) { sundrag(state, "none", false); }
BENCHMARK(BM_SunDragStepShadowsStill)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 3D window opened from a main window holding a town of the second argument's triangles,
// its ground shadow on and its solid shadows as the first argument says (0 off, as in a new
// model; 1 on), its own sun stepped back and forth between two afternoon directions: the shadows
// and the sun light follow, then the window is drawn and shown.
void BM_SunStep3DWindow(benchmark::State& state) {
  const bool solid = state.range(0) != 0;
  gn::bench::MainWindowRun run;
  const hg::Handle main = run.fig;
  hg::setappdata(main, "NoUpdates", 1.0);
  gn::createstl(main, gn::bench::townimport(static_cast<std::size_t>(state.range(1))), "create");
  hg::setappdata(main, "NoUpdates", 0.0);
  hg::setappdata(main, "SolidShadows", solid ? 1.0 : 0.0);
  hg::figure(main);
  gn::gnomara3d();
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}}).front();
  QWidget* window = run.session->window(fig);
  settle();
  window->repaint();
  const std::array<rt::Value, 2> suns{rt::Value::row({-0.55, -0.45, 0.70}),
                                      rt::Value::row({-0.65, -0.25, 0.72})};
  double model = 0, picture = 0;
  std::size_t k = 0;
  const auto step = [&] {
    gn::bench::timedstep(
        [&] {
          hg::setappdata(fig, "directionS", suns[k++ % suns.size()]);
          gn::updateshadows3d(fig);
          gn::updatelight(fig);
        },
        model, picture);
  };
  for (int i = 0; i < 4; ++i) step();
  model = picture = 0;
  for (auto _ : state) step();
  const double n = static_cast<double>(state.iterations());
  state.counters["model_ms"] = 1e3 * model / n;
  state.counters["redraw_ms"] = 1e3 * picture / n;
}
BENCHMARK(BM_SunStep3DWindow)
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Args({1, 300000})
    ->Args({1, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return gn::bench::run_benchmarks(argc, argv); }
