// Editing a model of many small prisms, one object at a time and in batches: the create of a
// prism as the drawing command makes it (the prism, the objects menu), the select and the
// unselect of one, its delete (scene, masks, objects menu), and the delete of selected objects
// from the "Select objects" window. The window's view point stands among the prisms, so the
// exact scene mask holds pieces of them all. Each cost is given per object changed, at three
// model sizes: flat when an edit costs in proportion to the objects it changes.
// Runs without a display, on the headless event loop (the modal windows are scripted).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "app/objectsmenu.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "maps/masks.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "selection/listselection.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// A square of 4 m, 10 m from the next one, 100 to a row.
rt::Value square(std::size_t k) {
  const double x = 10.0 * double(k % 100), y = 10.0 * double(k / 100);
  return rt::Matrix({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}).to_value();
}

// A main window holding n prisms, its cut mesh, exact masks, shadows and objects menu made.
struct PrismsWindow {
  hg::HeadlessApp app;
  gn::testing::EnvGuard env;
  hg::Handle fig = 0, ax = 0;
  std::size_t made = 0;
  double setup_s = 0;  // the n prisms created one by one

  explicit PrismsWindow(std::size_t n) {
    env.set("GNOMARA", GN_STAGE_DIR);
    gn::createconfiggnomara();
    gn::register_gnomara();
    fig = gn::createmainwindow();
    ax = hg::getappdata(fig, "axes2D").scalar();
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    hg::setappdata(fig, "NoUpdates", 1.0);
    const auto t = clock_type::now();
    for (; made < n; ++made) gn::createprism(fig, square(made));
    setup_s = seconds(t);
    hg::setappdata(fig, "NoUpdates", 0.0);
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({502, 52, 1.5}));
    gn::updatemesh0(fig);
    gn::updatemasks(fig, "exact");
    gn::updateobjectsmenu(fig);
  }
  std::vector<hg::Handle> prisms() const { return hg::findobj(ax, {{"Tag", rt::Value("Prism")}}); }
  // A new prism as the drawing command makes it: the prism, then the objects menu.
  void create() {
    gn::createprism(fig, square(made++));
    gn::updateobjectsmenu(fig);
  }
  // The plan object named `name`, looked for among the newest children of the plan.
  hg::Handle newest(const rt::Value& name) const {
    for (hg::Handle h : hg::allchild(ax))
      if (hg::get(h, "UserData") == name) return h;
    return 0;
  }
};

// One prism created, selected, unselected and deleted in a model of n prisms; the counters
// give each step's time in ms.
void BM_EditOnePrism(benchmark::State& state) {
  PrismsWindow w(static_cast<std::size_t>(state.range(0)));
  double create = 0, select = 0, unselect = 0, remove = 0;
  for (auto _ : state) {
    const rt::Value name(gn::newname(w.fig, "Prism"));
    auto t = clock_type::now();
    w.create();
    create += seconds(t);
    const hg::Handle h = w.newest(name);
    t = clock_type::now();
    gn::setmodeobject(h);
    select += seconds(t);
    t = clock_type::now();
    gn::unselectobject(w.fig);
    unselect += seconds(t);
    t = clock_type::now();
    gn::deleteobject(h, w.fig);
    remove += seconds(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["create_ms"] = 1e3 * create / n;
  state.counters["select_ms"] = 1e3 * select / n;
  state.counters["unselect_ms"] = 1e3 * unselect / n;
  state.counters["delete_ms"] = 1e3 * remove / n;
  state.counters["setup_s"] = w.setup_s;
}
BENCHMARK(BM_EditOnePrism)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);

// The "Select objects" window opened on the main window, k of its objects (the first k it
// lists) moved to the selection and deleted, the question answered "Yes".
double deletefromselection(PrismsWindow& w, std::size_t k) {
  const auto control = [](const char* tag) {
    const hg::Handle f = hg::findall(hg::kRoot, {{"Tag", rt::Value("ListSelection")}}).at(0);
    return hg::findall(f, {{"Tag", rt::Value(tag)}}).at(0);
  };
  double elapsed = 0;
  w.app.whenWaiting([&] {
    const hg::Handle list = control("objects");
    std::vector<std::string> names = hg::get(list, "String").cellstr_items();
    names.resize(std::min(k, names.size()));
    w.app.select(list, names);
    w.app.click(control("add"));
    w.app.whenWaiting([&] { w.app.click(w.app.byTag("Btn1")); });
    const auto t = clock_type::now();
    w.app.click(control("delete"));
    elapsed = seconds(t);
    const std::vector<hg::Handle> open =
        hg::findall(hg::kRoot, {{"Tag", rt::Value("ListSelection")}});
    if (!open.empty()) w.app.key(open.front(), 27);
  });
  gn::listselection();
  return elapsed;
}

// Twenty selected prisms deleted from the selection window in a model of n prisms: the time
// per deleted prism.
void BM_DeleteTwentySelected(benchmark::State& state) {
  PrismsWindow w(static_cast<std::size_t>(state.range(0)));
  double perobject = 0;
  for (auto _ : state) {
    const double s = deletefromselection(w, 20);
    state.SetIterationTime(s);
    perobject = 1e3 * s / 20;
  }
  state.counters["ms_per_object"] = perobject;
  state.counters["left"] = double(w.prisms().size());
}
BENCHMARK(BM_DeleteTwentySelected)->Arg(1000)->Arg(3000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Every prism of a model of n deleted at once from the selection window.
void BM_DeleteAllSelected(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  PrismsWindow w(n);
  double perobject = 0;
  for (auto _ : state) {
    const double s = deletefromselection(w, n);
    state.SetIterationTime(s);
    perobject = 1e3 * s / double(n);
  }
  state.counters["ms_per_object"] = perobject;
  state.counters["left"] = double(w.prisms().size());
}
BENCHMARK(BM_DeleteAllSelected)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
