// Building a scene of many objects: the scene triangle set filled during bulk work (as a
// model file is read) and the naming of new objects among many.
#include <benchmark/benchmark.h>

#include "platform/graphics/graphics.hpp"
#include "scene/objectkinds.hpp"
#include "scene/scenetriangles.hpp"

namespace {

hg::Handle window() {
  hg::reset();
  const hg::Handle fig = hg::figure({{"Visible", "off"}});
  hg::setappdata(fig, "axes2D", hg::axes(fig));
  for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier", "Indices"})
    hg::setappdata(fig, k, rt::Value());
  return fig;
}

// N objects of 100 vertices, 98 faces and 100 edges each, added while NoUpdates is 1, then
// stored once: time grows with N, not N squared.
void BM_SceneSetBulkAdd(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0)), nv = 100, nf = 98;
  std::vector<double> x(nv), tri(nf * 3), tabc(nv * 2), vnor(nf * 3, 0.5);
  for (std::size_t i = 0; i < nv; ++i)
    x[i] = double(i), tabc[i] = double(i + 1), tabc[i + nv] = double((i + 1) % nv + 1);
  for (std::size_t f = 0; f < nf; ++f)
    tri[f] = 1, tri[f + nf] = double(f + 2), tri[f + 2 * nf] = double(f + 3);
  const rt::Value X = rt::Value::column(x), T = rt::Value::matrix(nf, 3, tri),
                  E = rt::Value::matrix(nv, 2, tabc), N = rt::Value::matrix(nf, 3, vnor);
  for (auto _ : state) {
    state.PauseTiming();
    const hg::Handle fig = window();
    hg::setappdata(fig, "NoUpdates", 1.0);
    std::vector<hg::Handle> objects(n);
    for (hg::Handle& h : objects) {
      h = hg::patch(hg::getappdata(fig, "axes2D").scalar());
      hg::setappdata(h, "couleur", rt::Value::row({1, 0, 0}));
    }
    state.ResumeTiming();
    for (hg::Handle h : objects) gn::updatetriangles(fig, h, X, X, X, T, E, N);
    benchmark::DoNotOptimize(hg::getappdata(fig, "X"));  // the set held stored
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SceneSetBulkAdd)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// The first free name among N objects of the kind.
void BM_NewName(benchmark::State& state) {
  const hg::Handle fig = window();
  const hg::Handle ax = hg::getappdata(fig, "axes2D").scalar();
  for (int i = 1; i <= state.range(0); ++i)
    hg::patch(ax, {{"Tag", "Hpanel"}, {"UserData", gn::newname(fig, "Hpanel")}});
  for (auto _ : state) benchmark::DoNotOptimize(gn::newname(fig, "Hpanel"));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NewName)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
