// Opening a model of many small objects. Opening fills the objects menu of the main window
// with one entry per object (and eight operations under each), so the menus of the Qt
// realization are timed alone too: filling a submenu with n entries and emptying it again.
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"): the main window's views draw
// with OpenGL. Counters: the objects the opened model holds; the time per object of 10^4
// prisms over that of 10^3; the time, resident memory and allocated memory of the first and
// eighth reopening of a model the window holds.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchwindow.hpp"
#include "bench/prismsmodel.hpp"
#include "app/modelopen.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelupgrade.hpp"
#include "scene/objectkinds.hpp"

namespace {

using gn::bench::prismsmodel;
using gn::bench::settle_all;

// The submenu of a context menu filled with n entries of eight operations each, as the
// objects menu holds them, then emptied as the menu is before it is filled again.
void BM_MenuFillAndEmpty(benchmark::State& state) {
  hg::reset();
  auto session = std::make_unique<hgqt::Session>();
  const hg::Handle fig = hg::figure();
  const hg::Handle kinds = hg::uimenu(hg::uicontextmenu(fig), {{"Label", "Prisms"}});
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    for (std::size_t k = 0; k < n; ++k) {
      const hg::Handle entry = hg::uimenu(kinds, {{"Label", "Prism" + std::to_string(k)}});
      for (int op = 0; op < 8; ++op)
        hg::uimenu(entry, {{"Label", "operation"}, {"Separator", op % 3 ? "off" : "on"}});
    }
    hg::delete_objects(hg::allchild(kinds));
    settle_all();
  }
  session.reset();
  hg::reset();
}
BENCHMARK(BM_MenuFillAndEmpty)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);

// Reading the model file of n prisms as an opening does, before any object is made.
void BM_ReadModelFile(benchmark::State& state) {
  const gn::bench::MainWindowRun run;
  const std::string file = prismsmodel(run, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    if (!gn::checkmodelfile(file).readable()) state.SkipWithError("the model was not read");
}
BENCHMARK(BM_ReadModelFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

// Seconds to open the file in the window, its events handled.
double open(benchmark::State& state, hg::Handle fig, const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  hg::setappdata(fig, "SaveStatus", rt::Value(1.0));  // nothing to ask about
  if (gn::gnomaraopen(fig, file) != 0) state.SkipWithError("the model did not open");
  settle_all();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The resident memory of the process, in MB.
double residentmb() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The memory the program's allocations hold now, in MB: the resident memory keeps what the C
// library was given back and keeps for later frames, so only this shows what stays behind.
double heldmb() {
  return double(mallinfo2().uordblks) / 1e6;
}

// A main window opening a model of n prisms.
void BM_OpenModelOfPrisms(benchmark::State& state) {
  const gn::bench::MainWindowRun run;
  const std::string file = prismsmodel(run, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) state.SetIterationTime(open(state, run.fig, file));
  state.counters["objects"] = double(gn::listobjects2d(run.fig).numel());
}
BENCHMARK(BM_OpenModelOfPrisms)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1);

// The cost of one object as the model grows: the time per object of a model of 10^4 prisms
// over that of 10^3 (1 when the opening is linear), each in a window of its own.
void BM_OpenCostPerObjectRatio(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    double perobject[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const std::size_t n = i == 0 ? 1000 : 10000;
      const gn::bench::MainWindowRun run;
      perobject[i] = open(state, run.fig, prismsmodel(run, n)) / double(n);
    }
    ratio = perobject[1] / perobject[0];
  }
  state.counters["ratio10k_1k"] = ratio;
}
BENCHMARK(BM_OpenCostPerObjectRatio)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

// The same model of n prisms opened again eight times in one window that holds it already:
// what the old scenes leave behind shows as the eighth reopening slower or larger than the
// first. (The window's first opening replaces a scene of one prism, not of n: it is not timed.)
void BM_ReopenEightTimes(benchmark::State& state) {
  const gn::bench::MainWindowRun run;
  const std::string file = prismsmodel(run, static_cast<std::size_t>(state.range(0)));
  double seconds[8] = {}, mb[8] = {}, heap[8] = {}, objects[8] = {}, widgets[8] = {};
  open(state, run.fig, file);
  for (auto _ : state)
    for (int i = 0; i < 8; ++i) {
      seconds[i] = open(state, run.fig, file);
      mb[i] = residentmb();
      heap[i] = heldmb();
      objects[i] = double(hg::findall(hg::kRoot).size());
      widgets[i] = double(QApplication::allWidgets().size());
    }
  state.counters["first_s"] = seconds[0];
  state.counters["eighth_s"] = seconds[7];
  state.counters["first_MB"] = mb[0];
  state.counters["eighth_MB"] = mb[7];
  state.counters["first_heap_MB"] = heap[0];
  state.counters["eighth_heap_MB"] = heap[7];
  state.counters["time_ratio"] = seconds[7] / seconds[0];
  state.counters["graphics_left"] = objects[7] - objects[0];  // graphics objects kept since
  state.counters["widgets_left"] = widgets[7] - widgets[0];   // Qt widgets (menus) kept since
}
BENCHMARK(BM_ReopenEightTimes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return gn::bench::run_benchmarks(argc, argv); }
