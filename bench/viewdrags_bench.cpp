// One motion step of the view drags of the main window on a scene of 100,000 to 1,000,000
// triangles (the argument; an imported model of a town of small roofs): a plan pan and zoom, a
// 3D pan, zoom and orbit.
// "Step" benchmarks run the program's main window under a display (xvfb-run -a; the views
// draw with software OpenGL there) and time the motion callback with the redraw it flushes;
// "Redraw" times the plan's redraw alone, without any drag, to tell the two apart; "Handler"
// benchmarks run the same steps on the headless model, without drawing. Each step's time is
// kept: median_ms and p90_ms are the median and 90th percentile of the steps; plan_frames,
// view3d_frames and other_frames count the frames each view drew per step, uploaded_kB the
// model's arrays the views sent to the GPU per step.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <QtCore/QElapsedTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "app/startup.hpp"
#include "bench/benchqt.hpp"
#include "bench/benchtown.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/stlobject.hpp"

namespace {

constexpr int kSteps = 30;

using gn::bench::exposed;
using gn::bench::report;
using gn::bench::settle;

// Plan limits showing the whole town, or a quarter of its width and height about its middle.
struct PlanLimits {
  double x0, x1, y0, y1;
};
constexpr PlanLimits kWholeTown{-100, 3100, -800, 2400}, kZoomedIn{1100, 1900, 430, 1230};

// The program's main window (shown under a display, or the headless model) with the town in
// view in the plan and the 3D view.
class Window {
 public:
  explicit Window(bool shown, std::size_t ntri = 100000) {
    char tmpl[] = "/tmp/gnomara-bench-XXXXXX";
    if (mkdtemp(tmpl)) home_ = tmpl;
    env_.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", home_.string());
    hg::reset();
    if (shown)
      session_ = std::make_unique<hgqt::Session>();
    else
      headless_ = std::make_unique<hg::HeadlessApp>();
    if (gn::createconfiggnomara() != 0) return;
    gn::register_gnomara();
    if (shown) {
      gn::gnomara_program({});
      fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
    } else {
      fig = gn::createmainwindow();
    }
    // The scene alone: no masks (their tool) nor shadows while it enters.
    hg::setappdata(fig, "NoUpdates", 1.0);
    gn::createstl(fig, gn::bench::townimport(ntri), "create");
    hg::setappdata(fig, "NoUpdates", 0.0);
    ax2 = hg::getappdata(fig, "axes2D").scalar();
    ax3 = hg::getappdata(fig, "axes3D").scalar();
    set_plan(kWholeTown);
    hg::set(ax3, {{"CameraTarget", rt::Value::row({1500, 830, 0})},
                  {"CameraPosition", rt::Value::row({-1500, -2500, 2500})},
                  {"CameraUpVector", rt::Value::row({0, 0, 1})},
                  {"CameraViewAngle", 50}});
    if (shown) {
      settle();
      QWidget* w = session_->window(fig);
      if (!w || !exposed(w)) return;
      settle();
    }
    const rt::Value pos = hg::get(fig, "Position");
    width_ = pos[2], height_ = pos[3];
    ready = true;
  }
  ~Window() {
    if (hg::ishandle(fig)) hg::setappdata(fig, "SaveStatus", 1.0);
    session_.reset();
    headless_.reset();
    hg::reset();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  void set_plan(const PlanLimits& p) const {
    hg::set(ax2, {{"XLim", rt::Value::row({p.x0, p.x1})}, {"YLim", rt::Value::row({p.y0, p.y1})}});
  }
  // The press of a view drag: the pointer kept at the middle of the window and the motion
  // action installed.
  void press(const char* action) const {
    hg::setappdata(fig, "lastcp", rt::Value::row({width_ / 2, height_ / 2}));
    hg::setappdata(fig, "cameratarget", hg::get(ax3, "CameraTarget"));
    hg::setappdata(fig, "cameraviewangle", hg::get(ax3, "CameraViewAngle"));
    hg::set(fig, "WindowButtonMotionFcn", std::string("gnomara('") + action + "')");
  }
  // One pointer move of `dx`, `dy` pixels from the middle, with what the event loop then
  // draws.
  void step(double dx, double dy) {
    const auto t0 = std::chrono::steady_clock::now();
    hg::motion(fig, width_ / 2 + dx, height_ / 2 + dy);
    if (session_) QCoreApplication::processEvents();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }

  // Frames shown so far by the plan, the 3D view and the window's other views, and the bytes
  // all of them sent to the GPU.
  std::array<double, 4> frames() const {
    std::array<double, 4> n{};
    for (const hgqt::AxesView* v : hgqt::axes_views()) {
      n[v->axes() == ax2 ? 0 : v->axes() == ax3 ? 1 : 2] += double(v->frames_shown());
      n[3] += double(v->bytes_uploaded());
    }
    return n;
  }
  // The frames of each view and the kilobytes uploaded per iteration since `since`.
  void count_frames(benchmark::State& state, const std::array<double, 4>& since) const {
    const std::array<double, 4> now = frames();
    const auto n = static_cast<double>(state.iterations());
    state.counters["plan_frames"] = (now[0] - since[0]) / n;
    state.counters["view3d_frames"] = (now[1] - since[1]) / n;
    state.counters["other_frames"] = (now[2] - since[2]) / n;
    state.counters["uploaded_kB"] = (now[3] - since[3]) / n / 1024;
  }

  hg::Handle fig = NAN, ax2 = NAN, ax3 = NAN;
  std::vector<double> times;
  bool ready = false;

 private:
  gn::testing::EnvGuard env_;
  std::filesystem::path home_;
  std::unique_ptr<hgqt::Session> session_;
  std::unique_ptr<hg::HeadlessApp> headless_;
  double width_ = 0, height_ = 0;
};

// Moves back and forth about the press point, so that the view stays on the scene. The first,
// uncounted, move goes a pixel further, so that the drag never comes back to the view it started
// from: the window may have drawn that view twice in a row while it settled, and the renderer
// keeps such a view as a picture that would then serve every other step.
void run(benchmark::State& state, bool shown, const char* action, double dx, double dy,
         const PlanLimits* plan = nullptr) {
  Window w(shown, static_cast<std::size_t>(state.range(0)));
  if (!w.ready) {
    state.SkipWithError("no main window");
    return;
  }
  if (plan) {
    w.set_plan(*plan);
    if (shown) settle();
  }
  w.press(action);
  auto further = [](double d) { return std::abs(d) > 1 ? d + std::copysign(1.0, d) : d; };
  w.step(further(dx), further(dy));  // the first frame after the press is not counted
  w.times.clear();
  const std::array<double, 4> frames = w.frames();
  double sign = -1;
  for (auto _ : state) {
    w.press(action);
    w.step(sign * dx, sign * dy);
    sign = -sign;
  }
  report(state, w.times);
  const hg::Rect r = hg::pixel_position(w.ax3);
  state.counters["view3d_px"] = r[2] * r[3];
  if (shown) w.count_frames(state, frames);
}

#define STEP(name, action, dx, dy)                   \
  void BM_##name##Step(benchmark::State& state) {    \
    run(state, true, action, dx, dy);                \
  }                                                  \
  BENCHMARK(BM_##name##Step)                         \
      ->Arg(100000)                                  \
      ->Arg(300000)                                  \
      ->Arg(1000000)                                 \
      ->Unit(benchmark::kMillisecond)                \
      ->UseRealTime()                                \
      ->Iterations(kSteps);                          \
  void BM_##name##Handler(benchmark::State& state) { \
    run(state, false, action, dx, dy);               \
  }                                                  \
  BENCHMARK(BM_##name##Handler)->Arg(100000)->Unit(benchmark::kMicrosecond)

STEP(PlanPan, "Move2D", 8, 5);
STEP(PlanZoom, "Zoom2D", 0, 1);
STEP(3DPan, "Move3D", 8, 5);
STEP(3DZoom, "Zoom3D", 0, 1);
STEP(3DOrbit, "Rotate3D", 6, 3);

// The plan zoomed in on the town: a quarter of its width and height in the frame.
void BM_PlanPanZoomedInStep(benchmark::State& state) { run(state, true, "Move2D", 8, 5, &kZoomedIn); }
BENCHMARK(BM_PlanPanZoomedInStep)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps);
void BM_PlanZoomZoomedInStep(benchmark::State& state) { run(state, true, "Zoom2D", 0, 1, &kZoomedIn); }
BENCHMARK(BM_PlanZoomZoomedInStep)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps);

// A whole drag as the window's events make it: the press at a third of the view's width and
// height (off the view point in the middle of the plan), five moves, each drawn, and the
// release, with what the event loop draws after each. Times whole drags.
void drag(benchmark::State& state, bool plan, hg::Modifiers m, double dx, double dy) {
  Window w(true, static_cast<std::size_t>(state.range(0)));
  if (!w.ready) {
    state.SkipWithError("no main window on a display");
    return;
  }
  const hg::Rect r = hg::pixel_position(plan ? w.ax2 : w.ax3);
  const double x0 = r[0] + r[2] / 3, y0 = r[1] + r[3] / 3;
  const std::array<double, 4> frames = w.frames();
  std::vector<double> t;
  double sign = 1;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    hg::press(w.fig, {x0, y0, hg::Button::Left, m});
    QCoreApplication::processEvents();
    double x = x0, y = y0;
    for (int k = 0; k < 5; ++k) {
      x += sign * dx, y += sign * dy;
      hg::motion(w.fig, x, y);
      QCoreApplication::processEvents();
    }
    hg::release(w.fig, {x, y, hg::Button::Left, m});
    QCoreApplication::processEvents();
    t.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    sign = -sign;
  }
  report(state, t);
  w.count_frames(state, frames);
}

#define DRAG(name, plan, modifiers, dx, dy)       \
  void BM_##name##Drag(benchmark::State& state) { \
    drag(state, plan, modifiers, dx, dy);         \
  }                                               \
  BENCHMARK(BM_##name##Drag)                      \
      ->Arg(100000)                               \
      ->Arg(1000000)                              \
      ->Unit(benchmark::kMillisecond)             \
      ->UseRealTime()                             \
      ->Iterations(kSteps / 2)

DRAG(PlanPan, true, {}, 8, 5);
DRAG(3DOrbit, false, (hg::Modifiers{false, true, false}), 6, 3);

// The plan drawn again with nothing changed, with the model (range 1) or with the model
// hidden (range 0, the window's own cost of a frame).
void BM_PlanRedraw(benchmark::State& state) {
  Window w(true, 100000);
  if (!w.ready) {
    state.SkipWithError("no main window on a display");
    return;
  }
  if (state.range(0) == 0)
    for (hg::Handle h : hg::findall(w.ax2, {{"Tag", rt::Value("STL")}}))
      hg::set(h, "Visible", "off");
  settle();
  hgqt::AxesView* v = hgqt::axes_view(w.ax2);
  std::vector<double> t;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    v->request_frame();
    QCoreApplication::processEvents();
    t.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state, t);
}
BENCHMARK(BM_PlanRedraw)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kSteps);

}  // namespace

GN_QT_BENCHMARK_MAIN()
