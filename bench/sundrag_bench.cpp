// One step of a sun drag on the main window with a 100,000-triangle model: the motion event
// through the dispatcher (sun place, date and hour, sun state, sliders, shadows following
// the sun), then what the event loop does next: the plan, 3D view and sun chart that changed
// are drawn and the window shown. Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"):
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

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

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
    gn::flushtriangles(fig);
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
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    const auto px = hg::data_to_pixels(axS, x, y);
    hg::motion(fig, px[0], px[1]);
    if (fastmask) gn::updatemasks(fig, "fast");
    const auto t1 = clock::now();
    // What the event loop does next: the views that changed are drawn and shown.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const auto t2 = clock::now();
    model += std::chrono::duration<double>(t1 - t0).count();
    picture += std::chrono::duration<double>(t2 - t1).count();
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

}  // namespace

int main(int argc, char** argv) { return gn::bench::run_benchmarks(argc, argv); }
