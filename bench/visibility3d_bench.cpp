// The visibility map's plane cuts on a town of boxes whose walls all cross the cut plane:
// n boxes of ten triangles (four walls of two, a roof of two), 6 to 24 m high, 10 m apart.
#include <benchmark/benchmark.h>

#include <cmath>

#include "view3d/visibility3d.hpp"

namespace {

gn::VisibilityMesh boxes(std::size_t n) {
  gn::VisibilityMesh m;
  m.Faces = rt::Matrix(10 * n, 3);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 10.0 * double(k % 300), y = 10.0 * double(k / 300), h = 6 + double(k % 19);
    const double v = double(m.X.size()) + 1;
    for (double z : {0.0, h})
      for (auto [dx, dy] : {std::pair{0, 0}, {5, 0}, {5, 5}, {0, 5}}) {
        m.X.push_back(x + dx);
        m.Y.push_back(y + dy);
        m.Z.push_back(z);
      }
    std::size_t f = 10 * k;
    const auto face = [&](double a, double b, double c) {
      m.Faces(f, 0) = v + a, m.Faces(f, 1) = v + b, m.Faces(f, 2) = v + c;
      ++f;
    };
    for (double s = 0; s < 4; ++s) {  // wall s: bottom s, s+1, top s+1, s
      const double s1 = std::fmod(s + 1, 4);
      face(s, s1, 4 + s1);
      face(s, 4 + s1, 4 + s);
    }
    face(4, 5, 6);
    face(4, 6, 7);
  }
  return m;
}

// Both cuts as the visibility map makes them: below 1.5 m (a view point at 1.6 m), above 0.
void BM_VisibilityCuts(benchmark::State& state) {
  const gn::VisibilityMesh m = boxes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    gn::VisibilityMesh c = gn::CutMeshDownVIS(0, gn::CutMeshUpVIS(1.5, m));
    benchmark::DoNotOptimize(c.Faces.data.data());
  }
  state.counters["triangles"] = double(m.Faces.rows);
}
BENCHMARK(BM_VisibilityCuts)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
