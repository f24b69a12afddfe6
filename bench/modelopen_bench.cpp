// Opening a model of many small objects. Opening fills the objects menu of the main window
// with one entry per object (and eight operations under each), so the menus of the Qt
// realization are timed alone too: filling a submenu with n entries and emptying it again.
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"): the main window's views draw
// with OpenGL. Counter: the objects the opened model holds.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <filesystem>
#include <string>

#include "bench/benchwindow.hpp"
#include "app/modelopen.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/modelfile.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"

namespace {

using gn::bench::settle_all;

// A square of 4 m, 10 m from the next one, 100 to a row.
rt::Value square(std::size_t k) {
  const double x = 10.0 * double(k % 100), y = 10.0 * double(k / 100);
  return rt::Matrix({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}).to_value();
}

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

// A main window opening a model of n prisms.
void BM_OpenModelOfPrisms(benchmark::State& state) {
  const gn::bench::MainWindowRun run;
  const hg::Handle fig = run.fig;

  // The model: one prism's record repeated, each with a name and a place of its own.
  gn::createprism(fig, square(0));
  const hg::Handle made = gn::listobjects2d(fig).to_doubles().at(0);
  const rt::Value record = hg::getappdata(made);
  const auto n = static_cast<std::size_t>(state.range(0));
  rt::Value objects = rt::Value::cell(1, n);
  for (std::size_t k = 0; k < n; ++k) {
    rt::Value r = record;
    r.set_field("nom", rt::Value("Prism" + std::to_string(k + 1)));
    r.set_field("polygone", square(k));
    objects.set_cell(k, r);
  }
  const std::string file = (std::filesystem::path(run.home.str()) / "prisms.gnomara").string();
  rt::Value model = gn::modelcontent(fig, file);
  model.set_field("propOBJ", objects);
  gn::writemodel(file, model);
  settle_all();

  for (auto _ : state) {
    hg::setappdata(fig, "SaveStatus", rt::Value(1.0));  // nothing to ask about
    if (gn::gnomaraopen(fig, file) != 0) state.SkipWithError("the model did not open");
    settle_all();
  }
  state.counters["objects"] = double(gn::listobjects2d(fig).numel());
}
BENCHMARK(BM_OpenModelOfPrisms)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return gn::bench::run_benchmarks(argc, argv); }
