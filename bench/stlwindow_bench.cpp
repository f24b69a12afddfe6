// The STL window on a terrain of 1,000,000 binary facets: the opening from the file to the
// drawn window (conversion by the console tool, merging, analysis, construction, first
// drawing), with the conversion's share, and one orbit step of a right-button drag with the
// redraw it flushes. Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"; software
// OpenGL there). Counters: convert_ms and convert_share of the opening; median_ms and p90_ms
// of the steps.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchqt.hpp"
#include "bench/stlterrain.hpp"
#include "config/envguard_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/session.hpp"
#include "stlimport/stlconvert.hpp"
#include "stlimport/stlmodel.hpp"
#include "stlimport/stlwindow.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// 1000 x 500 cells, two facets each.
constexpr int kNx = 1000, kNy = 500;

struct StlRun {
  gn::testing::EnvGuard env;
  std::unique_ptr<hgqt::Session> session;
  std::filesystem::path file = gn::bench::write_terrain(kNx, kNy);
  hg::Handle fig = NAN;

  StlRun() {
    env.set("GNOMARA", GN_STAGE_DIR);
    hg::reset();
    session = std::make_unique<hgqt::Session>();
  }
  ~StlRun() {
    close();
    session.reset();
    hg::reset();
    std::filesystem::remove(file);
  }
  bool open() {
    gn::stl({rt::Value::cellstr({file.string()})});
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}});
    if (w.size() != 1) return false;
    fig = w.front();
    QWidget* q = session->window(fig);
    if (!q || !gn::bench::exposed(q)) return false;
    const hgqt::AxesView* v = hgqt::axes_view(hg::getappdata(fig, "axes").scalar());
    while (v && v->frames_shown() == 0) gn::bench::settle();
    return true;
  }
  void close() {
    if (hg::ishandle(fig)) hg::delete_object(fig);
    gn::bench::settle();
  }
};

void BM_StlWindowOpen(benchmark::State& state) {
  StlRun run;
  std::vector<double> open, convert;
  for (auto _ : state) {
    state.PauseTiming();
    const auto c0 = Clock::now();
    const gn::StlModel m = gn::stlconvert(run.file.string());
    convert.push_back(ms_since(c0));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    if (m.faces.rows != 2u * kNx * kNy || !run.open()) {
      state.SkipWithError("no STL window");
      return;
    }
    open.push_back(ms_since(t0));
    state.PauseTiming();
    run.close();
    state.ResumeTiming();
  }
  gn::bench::report(state, open);
  double c = 0, o = 0;
  for (double v : convert) c += v;
  for (double v : open) o += v;
  state.counters["convert_ms"] = c / double(convert.size());
  state.counters["convert_share"] = c / o;
}
BENCHMARK(BM_StlWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The analysis of the opening alone, step by step (counters in milliseconds, stepN for the
// steps in the alphabetical order of their texts).
void BM_StlAnalysis(benchmark::State& state) {
  StlRun run;
  const gn::StlMerged m = gn::readstlmodels({run.file.string()});
  for (auto _ : state) {
    std::map<std::string, double> steps;
    std::string current;
    auto t0 = Clock::now();
    gn::analysestl(m.faces, m.vertices, m.fnormals, false, [&](const std::string& text) {
      if (!current.empty()) steps[current] += ms_since(t0);
      current = text;
      t0 = Clock::now();
    });
    steps[current] += ms_since(t0);
    int i = 0;
    for (const auto& [text, v] : steps) state.counters["step" + std::to_string(++i)] = v;
  }
}
BENCHMARK(BM_StlAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A right-button drag held in the middle of the window, moved back and forth.
void BM_StlWindowOrbitStep(benchmark::State& state) {
  StlRun run;
  if (!run.open()) {
    state.SkipWithError("no STL window");
    return;
  }
  const rt::Value pos = hg::get(run.fig, "Position");
  const double w = pos[2], h = pos[3];
  hg::press(run.fig, hg::PointerEvent(w / 2, h / 2, hg::Button::Right));
  std::vector<double> t;
  double sign = 1;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    hg::motion(run.fig, w / 2 + sign * 6, h / 2 + sign * 3);
    QCoreApplication::processEvents();
    t.push_back(ms_since(t0));
    sign = -sign;
  }
  hg::release(run.fig, hg::PointerEvent(w / 2, h / 2, hg::Button::Right));
  gn::bench::report(state, t);
}
BENCHMARK(BM_StlWindowOrbitStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

GN_QT_BENCHMARK_MAIN()
