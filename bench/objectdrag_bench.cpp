// One step of a move drag of a prism on the main window that holds a 100,000-triangle town:
// the motion event through the dispatcher (the prism, its 3D patch, the shadows of the scene
// and of the prism, the prism's own mask in the window's interactive mask mode), then what the
// event loop draws. And the end of the drag: the release (shadows, the prism's exact mask)
// and the unselection that puts the prism back into the scene (cut mesh, shadows, all masks).
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24").
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <chrono>

#include "bench/benchtown.hpp"
#include "bench/benchwindow.hpp"
#include "maps/masks.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/stlobject.hpp"

namespace {

struct MoveWindow {
  gn::bench::MainWindowRun run;
  hg::Handle fig = run.fig, ax = 0, prism = 0;
  QWidget* window = nullptr;

  explicit MoveWindow(const char* interactive, std::size_t ntri = 100000) {
    hg::setappdata(fig, "NoUpdates", 1.0);
    gn::createstl(fig, gn::bench::townimport(ntri), "create");
    gn::createprism(fig, rt::Matrix{{1500, 800}, {1510, 800}, {1510, 810}, {1500, 810}}.to_value());
    ax = hg::getappdata(fig, "axes2D").scalar();
    prism = hg::findobj(ax, {{"Tag", rt::Value("Prism")}}).front();
    gn::setmodeobject(prism);
    hg::setappdata(fig, "NoUpdates", 0.0);
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({1480, 780, 1.5}));
    gn::updatemesh0(fig);
    gn::updatemasks(fig, "fast");
    hg::setappdata(fig, "MaskInteractiveMode", rt::Value(interactive));
    hg::set(ax, {{"XLim", rt::Value::row({1400, 1600})}, {"YLim", rt::Value::row({700, 900})}});
    window = run.session->window(fig);
    gn::bench::settle_all();
    window->repaint();
  }

  // The press of a move drag at (x, y), as the click on the selected object leaves it.
  void press(double x, double y) {
    hg::setappdata(hg::kRoot, "Ptemp", rt::Value::row({x, y, x, y}));
    hg::setappdata(hg::kRoot, "GnomaraSelectionType", rt::Value("normal_wait"));
    hg::set(fig, {{"WindowButtonMotionFcn", "gnomara('moveOBJ')"},
                  {"WindowButtonUpFcn", "gnomara('endmoveOBJ')"}});
  }
  void motion(double x, double y) {
    const auto px = hg::data_to_pixels(ax, x, y);
    hg::motion(fig, px[0], px[1]);
  }
  void release(double x, double y) {
    const auto px = hg::data_to_pixels(ax, x, y);
    hg::release(fig, {px[0], px[1], hg::Button::Left});
  }
};

constexpr std::array<std::array<double, 2>, 2> kPath{{{1505, 805}, {1508, 806}}};

void movestep(benchmark::State& state, const char* interactive) {
  MoveWindow w(interactive);
  w.press(1505, 805);
  std::size_t k = 0;
  double model = 0, picture = 0;
  using clock = std::chrono::steady_clock;
  for (int i = 0; i < 4; ++i)
    w.motion(kPath[k % 2][0], kPath[k % 2][1]), ++k, gn::bench::settle_all();
  for (auto _ : state) {
    const auto t0 = clock::now();
    w.motion(kPath[k % 2][0], kPath[k % 2][1]);
    ++k;
    const auto t1 = clock::now();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const auto t2 = clock::now();
    model += std::chrono::duration<double>(t1 - t0).count();
    picture += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["model_ms"] = 1e3 * model / n;
  state.counters["redraw_ms"] = 1e3 * picture / n;
}

// The default: the prism's mask waits for the release.
void BM_PrismMoveStep(benchmark::State& state) {
  movestep(state, "none");
}
BENCHMARK(BM_PrismMoveStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The prism's own mask follows in its fast form.
void BM_PrismMoveStepFastMask(benchmark::State& state) {
  movestep(state, "fast");
}
BENCHMARK(BM_PrismMoveStepFastMask)->Unit(benchmark::kMillisecond)->UseRealTime();

// The end of a drag in a town of n triangles: the release, then the unselection that puts the
// prism back. The first unselection turns the whole scene into its exact mask; the later ones
// find the scene's pieces kept. Counters: each step's time in ms, and the later unselections'
// time per million triangles.
void BM_PrismDragEnd(benchmark::State& state) {
  const auto ntri = static_cast<std::size_t>(state.range(0));
  MoveWindow w("none", ntri);
  using clock = std::chrono::steady_clock;
  double release = 0, first = 0, later = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (hg::getappdata(w.fig, "SelectedObject").isempty()) gn::setmodeobject(w.prism);
    w.press(1505, 805);
    w.motion(1506, 805);
    gn::bench::settle_all();
    state.ResumeTiming();
    const auto t0 = clock::now();
    w.release(1506, 805);
    const auto t1 = clock::now();
    gn::unselectobject(w.fig);
    const auto t2 = clock::now();
    release += std::chrono::duration<double>(t1 - t0).count();
    (first == 0 ? first : later) += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["release_ms"] = 1e3 * release / n;
  state.counters["first_unselect_ms"] = 1e3 * first;
  state.counters["later_unselect_ms"] = 1e3 * later / (n - 1);
  state.counters["later_ms_per_Mtri"] = 1e3 * later / (n - 1) / (double(ntri) / 1e6);
}
BENCHMARK(BM_PrismDragEnd)->Arg(100000)->Arg(300000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  return gn::bench::run_benchmarks(argc, argv);
}
