// The separate 3D window of the gnomara3d program on the town of small roofs: the time from the
// program's entry to the shown, drawn window ("Open", 100,000 triangles), and one motion step of
// its view drags (pan, zoom, orbit) with the redraw it flushes ("Step", 100,000 and 1,000,000
// triangles), as the main window's 3D view is timed in viewdrags_bench. The second argument of a
// step is the window's side in pixels (0: the model's default, 500 x 500; 360 gives about the
// pixels of the main window's 3D view). Run under a display
// (xvfb-run -a; software OpenGL there). median_ms and p90_ms are the median and 90th
// percentile of the steps.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <QtWidgets/QApplication>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "app/startup.hpp"
#include "bench/benchqt.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/session.hpp"
#include "view3d/townmodel_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

using gn::bench::report;
using gn::bench::settle;
using Clock = std::chrono::steady_clock;

constexpr int kSteps = 30;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A private installation of the program with the town saved as a model file.
class Program {
 public:
  // side > 0: a window of side x side pixels instead of the model's default size.
  explicit Program(std::size_t ntri, double side = 0) {
    char tmpl[] = "/tmp/gnomara-bench-XXXXXX";
    if (mkdtemp(tmpl)) home_ = tmpl;
    env_.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", home_.string());
    hg::reset();
    session_ = std::make_unique<hgqt::Session>();
    if (gn::createconfiggnomara() != 0) return;
    gn::register_gnomara();
    gn::install_mainwindow_defaults();
    const hg::Handle m = gn::createmainwindow();
    model = (home_ / "town.gnomara").string();
    rt::Value propF = hg::getappdata(m);
    if (side > 0) propF.set_field("FigureSize3D", rt::Value::row({side, side}));
    gn::testing::savetownmodel(model, propF, ntri);
    hg::delete_object(m);
  }
  ~Program() {
    session_.reset();
    hg::reset();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  // Starts the program on the model; true once its window is shown and has drawn a frame.
  bool open() {
    gn::gnomara3d_program({model});
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}});
    if (w.size() != 1) return false;
    fig = w.front();
    ax = hg::getappdata(fig, "axes3D").scalar();
    QWidget* q = session_->window(fig);
    if (!q || !gn::bench::exposed(q)) return false;
    const hgqt::AxesView* v = hgqt::axes_view(ax);
    while (v && v->frames_shown() == 0) settle();
    return true;
  }
  void close() {
    if (hg::ishandle(fig)) hg::delete_object(fig);
    settle();
  }

  std::string model;
  hg::Handle fig = NAN, ax = NAN;

 private:
  gn::testing::EnvGuard env_;
  std::filesystem::path home_;
  std::unique_ptr<hgqt::Session> session_;
};

void BM_3DWindowOpen(benchmark::State& state) {
  Program p(static_cast<std::size_t>(state.range(0)));
  std::vector<double> t;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!p.open()) {
      state.SkipWithError("no 3D window");
      return;
    }
    t.push_back(ms_since(t0));
    state.PauseTiming();
    p.close();
    state.ResumeTiming();
  }
  report(state, t);
}
BENCHMARK(BM_3DWindowOpen)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Moves back and forth about the middle of the window, the first move a pixel further and not
// counted (as in viewdrags_bench: the window never comes back to the view it started from).
void step(benchmark::State& state, const char* action, double dx, double dy) {
  Program p(static_cast<std::size_t>(state.range(0)), static_cast<double>(state.range(1)));
  if (!p.open()) {
    state.SkipWithError("no 3D window");
    return;
  }
  const rt::Value pos = hg::get(p.fig, "Position");
  const double w = pos[2], h = pos[3];
  const auto press = [&] {
    hg::setappdata(p.fig, "lastcp", rt::Value::row({w / 2, h / 2}));
    hg::setappdata(p.fig, "cameratarget", hg::get(p.ax, "CameraTarget"));
    hg::setappdata(p.fig, "cameraviewangle", hg::get(p.ax, "CameraViewAngle"));
    hg::set(p.fig, "WindowButtonMotionFcn", std::string("gnomara('") + action + "')");
  };
  std::vector<double> t;
  const auto move = [&](double x, double y) {
    const auto t0 = Clock::now();
    hg::motion(p.fig, w / 2 + x, h / 2 + y);
    QCoreApplication::processEvents();
    t.push_back(ms_since(t0));
  };
  press();
  auto further = [](double d) { return std::abs(d) > 1 ? d + std::copysign(1.0, d) : d; };
  move(further(dx), further(dy));
  t.clear();
  const hgqt::AxesView* v = hgqt::axes_view(p.ax);
  const double frames = v ? double(v->frames_shown()) : 0;
  double sign = -1;
  for (auto _ : state) {
    press();
    move(sign * dx, sign * dy);
    sign = -sign;
  }
  report(state, t);
  const hg::Rect r = hg::pixel_position(p.ax);
  state.counters["view3d_px"] = r[2] * r[3];
  if (v)
    state.counters["frames_per_step"] =
        (double(v->frames_shown()) - frames) / static_cast<double>(state.iterations());
}

#define STEP(name, action, dx, dy)                        \
  void BM_3DWindow##name##Step(benchmark::State& state) { \
    step(state, action, dx, dy);                          \
  }                                                       \
  BENCHMARK(BM_3DWindow##name##Step)                      \
      ->Args({100000, 0})                                 \
      ->Args({100000, 360})                               \
      ->Args({1000000, 0})                                \
      ->Unit(benchmark::kMillisecond)                     \
      ->UseRealTime()                                     \
      ->Iterations(kSteps)

STEP(Pan, "Move3D", 8, 5);
STEP(Zoom, "Zoom3D", 0, 1);
STEP(Orbit, "Rotate3D", 6, 3);

}  // namespace

GN_QT_BENCHMARK_MAIN()
