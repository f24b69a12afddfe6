// The copy of one 1,000-triangle STL model into 100, 300 and 1000 copies in a main window, as the finish
// of the multiple copy window makes it: every copy created and stepped with NoUpdates on,
// then one refresh of the cut mesh, masks (in process), shadows and objects menu at the end.
// Counters: copies made, refreshes run and the time per copy. Run under a display (xvfb-run -a -s "-screen 0
// 1600x1200x24").
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchqt.hpp"
#include "bench/benchtown.hpp"
#include "bench/benchwindow.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/objectkinds.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/stlobject.hpp"
#include "selection/listselection.hpp"
#include "selection/multicopy.hpp"

namespace {

void BM_MultipleCopy(benchmark::State& state) {
  const auto ncopies = static_cast<double>(state.range(0));
  double made = 0, refreshes = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<gn::bench::MainWindowRun>();
    const hg::Handle fig = run->fig;
    hg::setappdata(fig, "NoUpdates", 1.0);
    gn::createstl(fig, gn::bench::townimport(1000), "create");
    hg::setappdata(fig, "NoUpdates", 0.0);
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    const std::vector<hg::Handle> objects = hg::handles_of(gn::listobjects2d(fig));
    const gn::SelectionServices saved = gn::selection_services();
    int cuts = 0;
    gn::SelectionServices counted;
    counted.updatemesh0 = [&](hg::Handle f, const std::string& m) {
      ++cuts;
      saved.updatemesh0(f, m);
    };
    // The exact masks run a console tool of their own, measured in its own benchmark.
    counted.updatemasks = [&](hg::Handle f, const std::string&) { saved.updatemasks(f, "fast"); };
    gn::set_selection_services(counted);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<hg::Handle> copies = gn::applycopies(
        fig, objects,
        {.nbcopy = ncopies, .translation = 1, .dx = 20, .dy = 0, .dz = 0, .rotation = 0});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    made = static_cast<double>(copies.size());
    refreshes = cuts;
    gn::set_selection_services(saved);
    run.reset();
    state.ResumeTiming();
  }
  state.counters["copies"] = made;
  state.counters["ms_per_copy"] = 1e3 * seconds / (made * double(state.iterations()));
  state.counters["refreshes"] = refreshes;
}
BENCHMARK(BM_MultipleCopy)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

GN_QT_BENCHMARK_MAIN()
