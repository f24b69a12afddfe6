// One edit of a model of many prisms in the main window as the user sees it: the window shown
// under a display, each step timed until the event loop has drawn its views (the window's own
// refresh and OpenGL drawing included). The steps are those of objectedits_bench, which times
// the same edits on the headless loop: the create of a prism as the drawing command makes it,
// its select, its unselect and its delete. For comparison, one redraw of every view of the
// main window at that size: as a frame on screen (a view that keeps a picture of its objects
// copies it) and with each view drawing all its objects anew. The model of n prisms is
// opened from a file as the user opens it; the opening is timed too. The view point stands
// among the prisms, so the exact scene mask holds pieces of them all; the mask's draw item
// after one edit is timed on its own too.
// Run under a display: xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/windowedits_bench
#include <benchmark/benchmark.h>

#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/controlsrefresh.hpp"
#include "app/modelopen.hpp"
#include "app/objectsmenu.hpp"
#include "bench/benchqt.hpp"
#include "bench/benchwindow.hpp"
#include "bench/prismsmodel.hpp"
#include "commands/commandcontext.hpp"
#include "maps/mapkeys.hpp"
#include "maps/masks.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/drawlist.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// Milliseconds of `step`.
template <class Step>
double elapsed(Step&& step) {
  const auto t = clock_type::now();
  step();
  return 1e3 * std::chrono::duration<double>(clock_type::now() - t).count();
}

// Milliseconds of `step` and of the drawing the event loop does after it.
template <class Step>
double timed(Step&& step) {
  return elapsed([&] {
    step();
    gn::bench::settle_all();
  });
}

double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t.empty() ? 0 : t[t.size() / 2];
}

// The main window shown, holding the model of n prisms opened from its file.
struct EditWindow {
  gn::bench::MainWindowRun run;
  hg::Handle fig = run.fig, ax = 0;
  std::size_t next = 0;
  double open_ms = 0;

  explicit EditWindow(benchmark::State& state, std::size_t n) : next(n) {
    QWidget* window = run.session->window(fig);
    if (!window || !gn::bench::exposed(window)) state.SkipWithError("the window is not shown");
    const std::string file = gn::bench::prismsmodel(run, n);
    hg::setappdata(fig, "SaveStatus", rt::Value(1.0));  // nothing to ask about
    open_ms = timed([&] {
      if (gn::gnomaraopen(fig, file) != 0) state.SkipWithError("the model did not open");
    });
    ax = hg::getappdata(fig, "axes2D").scalar();
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({502, 52, 1.5}));
    gn::updatemesh0(fig);
    gn::updatemasks(fig, "exact");
    gn::bench::settle_all();
  }
  // The plan object named `name`, looked for among the newest children of the plan.
  hg::Handle newest(const rt::Value& name) const {
    for (hg::Handle h : hg::allchild(ax))
      if (hg::get(h, "UserData") == name) return h;
    return 0;
  }
  // A prism as the drawing command makes it once its outline is drawn.
  void create() {
    gn::markmodified(fig);
    gn::createprism(fig, gn::bench::square(next++));
    gn::updateobjectsmenu(fig);
    gn::updatebuttons(fig);
  }
  // Every view of the window drawn now as a frame at its size on screen (from the picture it
  // keeps of its objects that stay, when it keeps one).
  void redraw() const {
    for (hgqt::AxesView* v : views()) v->grab_frame();
  }
  // Every view of the window drawing all its objects anew, at its size.
  void full_redraw() const {
    for (hgqt::AxesView* v : views()) v->render_image(1.0);
  }
  std::vector<hgqt::AxesView*> views() const {
    std::vector<hgqt::AxesView*> out;
    for (hgqt::AxesView* v : hgqt::axes_views())
      if (hg::ancestor_figure(v->axes()) == fig && v->isVisible()) out.push_back(v);
    return out;
  }
};

// In a window holding n prisms, three rounds of: a prism created, selected, unselected and
// deleted, then the two redraws of the window's views. The counters give each step's median
// in ms, and the opening of the model.
// Among 10^3, 3·10^3 and 10^4 prisms, three rounds each, in milliseconds of the clock.
void three_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

void BM_WindowEditOnePrism(benchmark::State& state) {
  EditWindow w(state, static_cast<std::size_t>(state.range(0)));
  std::vector<double> create, select, unselect, remove, redraw, full_redraw;
  for (auto _ : state) {
    const rt::Value name(gn::newname(w.fig, "Prism"));
    create.push_back(timed([&] { w.create(); }));
    const hg::Handle h = w.newest(name);
    if (h == 0) state.SkipWithError("the prism was not made");
    select.push_back(timed([&] { gn::setmodeobject(h); }));
    unselect.push_back(timed([&] { gn::unselectobject(w.fig); }));
    remove.push_back(timed([&] { gn::deleteobject(h, w.fig); }));
    redraw.push_back(timed([&] { w.redraw(); }));
    full_redraw.push_back(timed([&] { w.full_redraw(); }));
  }
  state.counters["create_ms"] = median(create);
  state.counters["select_ms"] = median(select);
  state.counters["unselect_ms"] = median(unselect);
  state.counters["delete_ms"] = median(remove);
  state.counters["redraw_ms"] = median(redraw);
  state.counters["full_redraw_ms"] = median(full_redraw);
  state.counters["open_ms"] = w.open_ms;
}
BENCHMARK(BM_WindowEditOnePrism)->Apply(three_sizes);

// The sun chart's scene mask (the view point among the n prisms) drawn again after one edit,
// a prism created and then deleted: its draw item built over the item before the edit, as the
// draw list builds it (`partial_ms`; `relisted` is the share of its triangle corners listed
// anew), and, interleaved, built whole over an item that cannot be written over, as it was
// built before the faces that stayed were kept (`whole_ms`). Medians of both edits of three
// rounds.
void BM_WindowEditMaskItem(benchmark::State& state) {
  EditWindow w(state, static_cast<std::size_t>(state.range(0)));
  const hg::Handle mask = gn::maps::handlesfield(w.fig, "masks");
  std::vector<double> partial, whole, relisted;
  auto both = [&](const hgqt::DrawItem& before) {
    hgqt::DrawItem spare = before, built;
    partial.push_back(elapsed([&] { built = hgqt::build_item(mask, {}, &spare); }));
    const double corners = static_cast<double>(built.tri_rgba.size());
    relisted.push_back(corners > 0 && built.patched_from == before.serial
                           ? double(built.relisted_corners) / corners
                           : 1.0);
    spare = before;
    spare.every_face_listed = false;
    whole.push_back(elapsed([&] { built = hgqt::build_item(mask, {}, &spare); }));
  };
  for (auto _ : state) {
    const rt::Value name(gn::newname(w.fig, "Prism"));
    hgqt::DrawItem before = hgqt::build_item(mask, {});
    before.serial = 1;
    timed([&] { w.create(); });
    both(before);
    const hg::Handle h = w.newest(name);
    if (h == 0) state.SkipWithError("the prism was not made");
    before = hgqt::build_item(mask, {});
    before.serial = 1;
    timed([&] { gn::deleteobject(h, w.fig); });
    both(before);
  }
  state.counters["partial_ms"] = median(partial);
  state.counters["whole_ms"] = median(whole);
  state.counters["relisted"] = median(relisted);
}
BENCHMARK(BM_WindowEditMaskItem)->Apply(three_sizes);

}  // namespace

int main(int argc, char** argv) {
  return gn::bench::run_benchmarks(argc, argv);
}
