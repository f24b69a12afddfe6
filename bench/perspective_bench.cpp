// One navigation step of the perspective window on a 100,000-triangle town: the key moves the
// observer, the job is written, perspectivecalc runs, its result is read and the picture is
// drawn and shown. Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24").
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <string>

#include "bench/benchtown.hpp"
#include "bench/benchwindow.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "projections/perspectivewindow.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/stlobject.hpp"

namespace {

void BM_PerspectiveStep(benchmark::State& state) {
  gn::bench::MainWindowRun run;
  const hg::Handle fig = run.fig;
  hg::setappdata(fig, "NoUpdates", 1.0);
  gn::createstl(fig, gn::bench::townimport(100000), "create");
  hg::setappdata(fig, "NoUpdates", 0.0);
  gn::perspective(fig);
  const std::vector<hg::Handle> open = hg::findall(hg::kRoot, {{"Tag", rt::Value("Perspective")}});
  if (open.empty()) {
    state.SkipWithError("no perspective window");
    return;
  }
  const hg::Handle w = open.front();
  gn::KeyboardPER(w, "t", "");  // the middle of the town
  gn::bench::settle_all();
  int k = 0;
  for (auto _ : state) {
    // Forward and back again: up and down arrows.
    gn::KeyboardPER(w, std::string(1, static_cast<char>(k++ % 2 == 0 ? 30 : 31)), "");
    gn::bench::settle_all();
  }
  const rt::Value faces = hg::get(hg::getappdata(w, "handles").field("model").scalar(), "Faces");
  state.counters["faces_drawn"] = static_cast<double>(faces.rows());
}
BENCHMARK(BM_PerspectiveStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return gn::bench::run_benchmarks(argc, argv); }
