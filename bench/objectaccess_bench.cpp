// Reading the objects of a large scene: every scan of a model (its names, its kinds, its
// masks) asks each object for a few properties by handle. The cost per object read should
// not depend on how many objects there are; each benchmark runs at three sizes and reports
// the time per object in its items rate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"

namespace {

// n tagged lines under one axes, each with a name in its UserData, as the plan view holds
// its objects, or n patches given by faces and vertices, as the 3D view holds them (their
// other view of the data is derived when first read); returns their handles.
std::vector<hg::Handle> make_objects(std::size_t n, bool patches = false) {
  hg::reset();
  const hg::Handle ax = hg::axes(hg::figure());
  const rt::Value x = rt::Value::row({0, 1}), y = rt::Value::row({0, 1});
  const rt::Value faces = rt::Value::row({1, 2, 3});
  const rt::Value vertices = rt::Matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).to_value();
  for (std::size_t i = 0; i < n; ++i) {
    hg::PropList props = {{"Tag", i % 3 == 0 ? "prism" : "polygon"},
                          {"UserData", "object" + std::to_string(i)}};
    if (patches) {
      props.insert(props.begin(), {{"Faces", faces}, {"Vertices", vertices}});
      hg::patch(ax, props);
    } else {
      props.insert(props.begin(), {{"XData", x}, {"YData", y}});
      hg::line(ax, props);
    }
  }
  return hg::allchild(ax);
}

// Reads one property of every object; the property is the benchmark's label.
void read_all(benchmark::State& state, const char* property, bool patches = false) {
  const std::vector<hg::Handle> hs =
      make_objects(static_cast<std::size_t>(state.range(0)), patches);
  for (auto _ : state)
    for (hg::Handle h : hs) benchmark::DoNotOptimize(hg::get(h, property));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  hg::reset();
}

void BM_GetTag(benchmark::State& state) { read_all(state, "Tag"); }
void BM_GetUserData(benchmark::State& state) { read_all(state, "UserData"); }
void BM_GetType(benchmark::State& state) { read_all(state, "Type"); }
void BM_GetVisible(benchmark::State& state) { read_all(state, "Visible"); }
void BM_GetChildren(benchmark::State& state) { read_all(state, "Children"); }
void BM_GetTagOfPatches(benchmark::State& state) { read_all(state, "Tag", true); }

// The scan of names as the scene makes it: the tag as text, then the name of the kinds kept.
void BM_ScanNames(benchmark::State& state) {
  const std::vector<hg::Handle> hs = make_objects(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    for (hg::Handle h : hs)
      if (hg::get_string(h, "Tag") == "prism") benchmark::DoNotOptimize(hg::get(h, "UserData"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  hg::reset();
}

void BM_IsHandle(benchmark::State& state) {
  const std::vector<hg::Handle> hs = make_objects(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    for (hg::Handle h : hs) benchmark::DoNotOptimize(hg::ishandle(h));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  hg::reset();
}

#define GN_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_IsHandle) GN_SIZES;
BENCHMARK(BM_GetTag) GN_SIZES;
BENCHMARK(BM_GetUserData) GN_SIZES;
BENCHMARK(BM_GetType) GN_SIZES;
BENCHMARK(BM_GetVisible) GN_SIZES;
BENCHMARK(BM_GetChildren) GN_SIZES;
BENCHMARK(BM_GetTagOfPatches) GN_SIZES;
BENCHMARK(BM_ScanNames) GN_SIZES;

}  // namespace
