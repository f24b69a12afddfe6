// STL conversion of a large model, binary or ASCII: reading, vertex merging by sorting and the
// output tables, for a terrain of 1,000,000 facets whose corners are shared six times.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "bench/stlterrain.hpp"
#include "tools/stlconvert/stlconvert.hpp"
#include "tools/stlconvert/stlread.hpp"

namespace {

namespace sc = gn::stlconvert;

using gn::bench::bench_file;
using gn::bench::Corner;
using gn::bench::terrain_facets;
using gn::bench::write_terrain;

// The terrain as an ASCII STL file.
std::filesystem::path write_ascii_terrain(int nx, int ny) {
  const auto path = bench_file("gn_stlbench_ascii_");
  std::ofstream out(path);
  out << "solid terrain\n";
  terrain_facets(nx, ny, [&](const Corner& a, const Corner& b, const Corner& c) {
    out << "  facet normal 0 0 1\n    outer loop\n";
    for (const Corner* p : {&a, &b, &c})
      out << "      vertex " << (*p)[0] << ' ' << (*p)[1] << ' ' << (*p)[2] << '\n';
    out << "    endloop\n  endfacet\n";
  });
  out << "endsolid terrain\n";
  return path;
}

void BM_StlconvertBinary(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0)), ny = static_cast<int>(state.range(1));
  const auto path = write_terrain(nx, ny);
  const std::uint64_t size = std::filesystem::file_size(path);
  std::size_t vertices = 0, faces = 0;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::int32_t nf = 0;
    sc::Facets facets;
    if (!sc::read_binary_count(in, nf) || !sc::read_binary_facets(in, nf, size, facets)) {
      state.SkipWithError("read failed");
      break;
    }
    sc::Report report;
    const sc::TriMesh mesh = sc::convert(facets, {}, report);
    vertices = mesh.X.size();
    faces = mesh.F1.size();
  }
  std::filesystem::remove(path);
  state.counters["facets"] = 2.0 * nx * ny;
  state.counters["vertices"] = double(vertices);
  state.counters["faces"] = double(faces);
}
BENCHMARK(BM_StlconvertBinary)
    ->ArgNames({"nx", "ny"})
    ->Args({500, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The ASCII terrain read as the program reads it: lines counted first for the estimate,
// then the facets.
void BM_StlconvertAscii(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0)), ny = static_cast<int>(state.range(1));
  const auto path = write_ascii_terrain(nx, ny);
  std::size_t vertices = 0;
  for (auto _ : state) {
    std::ifstream text(path);
    const std::size_t cap = sc::count_lines(text) / 7;
    std::ifstream in(path);
    sc::Facets facets;
    if (!sc::read_ascii_stl(in, cap, facets)) {
      state.SkipWithError("read failed");
      break;
    }
    sc::Report report;
    vertices = sc::convert(facets, {}, report).X.size();
  }
  std::filesystem::remove(path);
  state.counters["facets"] = 2.0 * nx * ny;
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_StlconvertAscii)
    ->ArgNames({"nx", "ny"})
    ->Args({500, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Facets whose corners all lie on one arc in the plane x = 1 around the reference corner:
// every corner has the same distance key and the same x, so the whole model is one merge
// group. Facet k joins arc points k, k + 1 and k + 2, so corners are shared three times.
sc::Facets arc_model(int nf) {
  sc::Facets f;
  const double R = 100, rho = std::sqrt(R * R - 1), phi0 = std::asin(1 / rho);
  const double span = std::acos(-1.0) / 2 - 2 * phi0;
  auto point = [&](int k) {
    const double phi = phi0 + span * k / (nf + 2);
    return std::array<double, 3>{1.0, rho * std::cos(phi), rho * std::sin(phi)};
  };
  for (int k = 0; k < nf; ++k) {
    f.normals.insert(f.normals.end(), {1, 0, 0});
    for (int m = 0; m < 3; ++m) {
      const auto p = point(k + m);
      f.corners.insert(f.corners.end(), p.begin(), p.end());
    }
  }
  return f;
}

void BM_StlconvertArc(benchmark::State& state) {
  const sc::Facets facets = arc_model(static_cast<int>(state.range(0)));
  std::size_t vertices = 0;
  for (auto _ : state) {
    sc::Report report;
    vertices = sc::convert(facets, {}, report).X.size();
  }
  state.counters["facets"] = double(facets.size());
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_StlconvertArc)
    ->ArgNames({"facets"})
    ->Arg(16000)
    ->Arg(64000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
