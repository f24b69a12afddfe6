// The sized polygon mesher at the finest element size allowed for a 100 m x 100 m
// horizontal measuring mesh with an opening (s/300 of its diagonal), and the boundary-point
// mesher on a finely refined outline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "mesh/planpolygon.hpp"
#include "mesh/pointinpolygon.hpp"
#include "mesh/polygonmesher.hpp"
#include "mesh/polygontriangulation.hpp"

namespace {

const gn::PlanPolygon kOutline{{0, 100, 100, 0}, {0, 0, 100, 100}};
const std::vector<gn::PlanPolygon> kHole{{{30, 70, 70, 30}, {40, 40, 60, 60}}};

// Console lines of the mesher go to a scratch stream while timing.
struct QuietStdout {
  std::FILE* saved = stdout;
  QuietStdout() { stdout = std::fopen("/dev/null", "w"); }
  ~QuietStdout() {
    std::fclose(stdout);
    stdout = saved;
  }
};

void BM_SizedMesherOutlineWithHoleFinest(benchmark::State& state) {
  const double msize = std::hypot(100.0, 100.0) / 300;
  QuietStdout quiet;
  std::size_t nodes = 0, faces = 0;
  for (auto _ : state) {
    const gn::PolygonMesh m = gn::mesh_meshpolygons2(msize, kOutline, kHole);
    nodes = m.X.size();
    faces = m.tri.rows;
    benchmark::DoNotOptimize(m.tri.data.data());
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_SizedMesherOutlineWithHoleFinest)->Unit(benchmark::kMillisecond);

void BM_BoundaryPointMesherFineOutline(benchmark::State& state) {
  // A circle of n points with a square opening.
  const int n = static_cast<int>(state.range(0));
  gn::PlanPolygon circle;
  for (int k = 0; k < n; ++k) {
    const double t = 2 * M_PI * k / n;
    circle.x.push_back(50 * std::cos(t));
    circle.y.push_back(50 * std::sin(t));
  }
  const std::vector<gn::PlanPolygon> hole{{{-10, 10, 10, -10}, {-10, -10, 10, 10}}};
  for (auto _ : state) benchmark::DoNotOptimize(gn::mesh_meshpolygons(circle, hole).tri.rows);
}
BENCHMARK(BM_BoundaryPointMesherFineOutline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LocatePointsGrid(benchmark::State& state) {
  // 300 x 300 grid points against a 2000-side polygon.
  gn::PlanPolygon star;
  for (int k = 0; k < 2000; ++k) {
    const double t = 2 * M_PI * k / 2000, r = k % 2 ? 40 : 50;
    star.x.push_back(r * std::cos(t));
    star.y.push_back(r * std::sin(t));
  }
  std::vector<double> x, y;
  for (int i = 0; i < 300; ++i)
    for (int j = 0; j < 300; ++j) x.push_back(-50 + i / 3.0), y.push_back(-50 + j / 3.0);
  for (auto _ : state) benchmark::DoNotOptimize(gn::locatepoints(x, y, star).data());
}
BENCHMARK(BM_LocatePointsGrid)->Unit(benchmark::kMillisecond);

}  // namespace
