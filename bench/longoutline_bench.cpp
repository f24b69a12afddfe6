// A main window whose model holds one prism of a long plan outline (a surveyed plot): opening
// the model, selecting the prism, and entering its resize mode (a control point per side).
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24"). Argument: the corners; the
// counters per corner stay flat when a step grows linearly with the outline.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/modelopen.hpp"
#include "bench/benchoutline.hpp"
#include "bench/benchwindow.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/axesview.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/modelfile.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"

namespace {

using gn::bench::settle_all;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Bytes of the objects' arrays every view has sent to the GPU so far.
double bytes_uploaded() {
  double sum = 0;
  for (const hgqt::AxesView* v : hgqt::axes_views()) sum += double(v->bytes_uploaded());
  return sum;
}

// The main window and a model file holding the one prism.
struct OutlineWindow {
  gn::bench::MainWindowRun run;
  hg::Handle fig = run.fig;
  std::string file;

  explicit OutlineWindow(std::size_t n) {
    gn::createprism(fig, rt::Matrix({{0, 0}, {4, 0}, {4, 4}}).to_value());
    const hg::Handle made = gn::listobjects2d(fig).to_doubles().at(0);
    rt::Value record = hg::getappdata(made);
    const auto outline = gn::bench::wavy_outline(n, 100, 200, 200);
    rt::Matrix P(n, 2);
    for (std::size_t k = 0; k < n; ++k) P(k, 0) = outline[k][0], P(k, 1) = outline[k][1];
    record.set_field("polygone", P.to_value());
    rt::Value objects = rt::Value::cell(1, 1);
    objects.set_cell(0, record);
    file = (std::filesystem::path(run.home.str()) / "outline.gnomara").string();
    rt::Value model = gn::modelcontent(fig, file);
    model.set_field("propOBJ", objects);
    gn::writemodel(file, model);
    settle_all();
  }
  bool open() {
    hg::setappdata(fig, "SaveStatus", rt::Value(1.0));  // nothing to ask about
    const bool opened = gn::gnomaraopen(fig, file) == 0;
    settle_all();
    return opened;
  }
  hg::Handle prism() const { return gn::listobjects2d(fig).to_doubles().at(0); }
};

void BM_LongOutlineOpen(benchmark::State& state) {
  OutlineWindow w(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    if (!w.open()) state.SkipWithError("the model did not open");
}

// Selecting the prism, then entering its resize mode; each timed on its own (counters, in
// seconds, and in microseconds per corner), the window drawn after each.
void BM_LongOutlineSelectAndResizeMode(benchmark::State& state) {
  OutlineWindow w(static_cast<std::size_t>(state.range(0)));
  if (!w.open()) state.SkipWithError("the model did not open");
  double select = 0, resize = 0, select_bytes = 0, resize_bytes = 0;
  for (auto _ : state) {
    const hg::Handle prism = w.prism();
    double sent = bytes_uploaded();
    auto t0 = clock_type::now();
    gn::setmodeobject(prism);
    settle_all();
    select += seconds_since(t0);
    select_bytes += bytes_uploaded() - sent;
    const hg::Handle selected = hg::getappdata(w.fig, "SelectedObject").scalar();
    hg::setappdata(selected, "mode", rt::Value("resize"));
    sent = bytes_uploaded();
    t0 = clock_type::now();
    gn::initmodifyobject(w.fig);
    settle_all();
    resize += seconds_since(t0);
    resize_bytes += bytes_uploaded() - sent;
    state.PauseTiming();
    gn::unselectobject(w.fig);
    settle_all();
    state.ResumeTiming();
  }
  const double runs = double(state.iterations()), corners = double(state.range(0));
  state.counters["select_s"] = select / runs;
  state.counters["resize_mode_s"] = resize / runs;
  state.counters["select_us_per_corner"] = 1e6 * select / runs / corners;
  state.counters["resize_mode_us_per_corner"] = 1e6 * resize / runs / corners;
  // Sent to the GPU: the selection's new masks and shadows once, the resize mode its markers.
  state.counters["select_bytes_per_corner"] = select_bytes / runs / corners;
  state.counters["resize_mode_bytes_per_corner"] = resize_bytes / runs / corners;
}

void outline_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
BENCHMARK(BM_LongOutlineOpen)->Apply(outline_sizes);
BENCHMARK(BM_LongOutlineSelectAndResizeMode)->Apply(outline_sizes);

}  // namespace

int main(int argc, char** argv) {
  return gn::bench::run_benchmarks(argc, argv);
}
