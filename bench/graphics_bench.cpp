// The object model at the scale of a large scene: many line objects created under one axes
// and found again by their tag.
#include <benchmark/benchmark.h>

#include "platform/graphics/graphics.hpp"

namespace {

constexpr int kLines = 100000;

hg::Handle make_lines(int n) {
  const hg::Handle ax = hg::axes(hg::figure());
  const rt::Value x = rt::Value::row({0, 1}), y = rt::Value::row({0, 1});
  // placeholder
  for (int i = 0; i < n; ++i)
    hg::line(ax, {{"XData", x}, {"YData", y}, {"Tag", i % 10 == 0 ? "marker" : "edge"}});
  // The axes is returned rather than the figure, as the searches start from it.
  return ax;
}

void BM_Create100kLines(benchmark::State& state) {
  for (auto _ : state) {
    // Clearing the lines of the previous pass falls inside the timed loop, so from the second pass
    // on it is part of the measured time.
    hg::reset();
    benchmark::DoNotOptimize(make_lines(kLines));
  }
  hg::reset();
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_Create100kLines)->Unit(benchmark::kMillisecond);

// The lines are made once, before timing starts, so only the search is measured. One line in ten
// has the tag: i = 0, 10, 20 and so on, 10,000 of the 100,000.
void BM_FindobjByTagAmong100kLines(benchmark::State& state) {
  hg::reset();
  const hg::Handle ax = make_lines(kLines);
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<hg::Handle> hs = hg::findobj(ax, {{"Tag", rt::Value("marker")}});
    found = hs.size();
    benchmark::DoNotOptimize(hs.data());
  }
  state.counters["found"] = static_cast<double>(found);
  hg::reset();
}
BENCHMARK(BM_FindobjByTagAmong100kLines)->Unit(benchmark::kMillisecond);

// Each pass searches a newly made model, so work put off from creation to the first search would
// show here.
void BM_CreateAndFind100kLines(benchmark::State& state) {
  for (auto _ : state) {
    hg::reset();
    const hg::Handle ax = make_lines(kLines);
    benchmark::DoNotOptimize(hg::findobj(ax, {{"Tag", rt::Value("marker")}}).size());
  }
  hg::reset();
}
BENCHMARK(BM_CreateAndFind100kLines)->Unit(benchmark::kMillisecond);

void BM_DeleteFigureOf100kLines(benchmark::State& state) {
  for (auto _ : state) {
    // Building the lines takes place with the clock stopped, leaving only the deletion to be
    // measured.
    state.PauseTiming();
    hg::reset();
    // make_lines gives the axes, so the figure above it is looked up to delete the whole tree.
    const hg::Handle fig = hg::ancestor_figure(make_lines(kLines));
    state.ResumeTiming();
    hg::delete_object(fig);
  }
  hg::reset();
}
BENCHMARK(BM_DeleteFigureOf100kLines)->Unit(benchmark::kMillisecond);

}  // namespace
