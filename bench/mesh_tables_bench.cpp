// Triangle tables of an STL-sized model: a 1,000,000-face bumpy grid.
#include <benchmark/benchmark.h>

#include <cmath>

#include "mesh/trianglegeometry.hpp"
#include "mesh/triangletables.hpp"

namespace {

// The grid and the tables derived from it, kept together so that each benchmark can time one step
// on inputs that are already computed.
struct Model {
  rt::Matrix faces, vertices, tabc, adja, normals;
};

// Built on the first call and then shared read-only by the benchmarks. Each of them calls it ahead
// of its timing loop, so the build stays out of the measured time.
const Model& model() {
  static const Model m = [] {
    Model m;
    const std::size_t nx = 501, ny = 1001;  // 500 x 1000 cells, two faces each
    m.vertices = rt::Matrix(nx * ny, 3);
    for (std::size_t i = 0; i < nx; ++i)
      for (std::size_t j = 0; j < ny; ++j) {
        // Vertices run along j first: a step in j moves one row, a step in i moves ny rows. The
        // face numbering below relies on this.
        const std::size_t v = i * ny + j;
        m.vertices(v, 0) = double(i);
        m.vertices(v, 1) = double(j);
        m.vertices(v, 2) = std::sin(0.1 * double(i)) * std::cos(0.07 * double(j));
      }
    m.faces = rt::Matrix(2 * (nx - 1) * (ny - 1), 3);
    std::size_t f = 0;
    for (std::size_t i = 0; i + 1 < nx; ++i)
      for (std::size_t j = 0; j + 1 < ny; ++j) {
        // Faces number vertices from 1, hence the + 1 on the zero-based row. Cell (0, 0) has a = 1
        // and b = 1002, giving faces (1, 1002, 1003) and (1, 1003, 2).
        const double a = double(i * ny + j + 1), b = a + double(ny);
        // Both faces turn counterclockwise seen from above and run along their shared diagonal in
        // opposite directions, so the orientation is consistent across the grid.
        m.faces(f, 0) = a, m.faces(f, 1) = b, m.faces(f, 2) = b + 1, ++f;
        m.faces(f, 0) = a, m.faces(f, 1) = b + 1, m.faces(f, 2) = a + 1, ++f;
      }
    // The order matters: the adjacency is derived from the edge table.
    m.tabc = gn::mesh_edgetabletri(m.faces);
    m.adja = gn::mesh_adjacenttabletri(m.tabc);
    m.normals = gn::mesh_normaltri3d(m.faces, m.vertices).NOR;
    return m;
  }();
  return m;
}

void BM_EdgeTable(benchmark::State& st) {
  const Model& m = model();
  for (auto _ : st) benchmark::DoNotOptimize(gn::mesh_edgetabletri(m.faces));
  st.counters["faces"] = double(m.faces.rows);
}

void BM_Adjacency(benchmark::State& st) {
  const Model& m = model();
  for (auto _ : st) benchmark::DoNotOptimize(gn::mesh_adjacenttabletri(m.tabc));
}

void BM_Domains(benchmark::State& st) {
  const Model& m = model();
  // The argument, 0 or 1, is handed on as the last parameter, so both settings are timed on the
  // same adjacency.
  const bool inProgram = st.range(0) != 0;
  for (auto _ : st) benchmark::DoNotOptimize(gn::mesh_computedomains(m.adja, inProgram));
}

void BM_VertexNormals(benchmark::State& st) {
  const Model& m = model();
  const bool inProgram = st.range(0) != 0;
  for (auto _ : st) benchmark::DoNotOptimize(gn::mesh_vertexnormals(m.faces, m.normals, inProgram));
}

void BM_IdenticalFaces(benchmark::State& st) {
  const Model& m = model();
  for (auto _ : st) benchmark::DoNotOptimize(gn::mesh_identicalfaces(m.faces));
}

}  // namespace

BENCHMARK(BM_EdgeTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Adjacency)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Domains)->Arg(0)->Arg(1)->ArgName("inProgram")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexNormals)->Arg(0)->Arg(1)->ArgName("inProgram")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdenticalFaces)->Unit(benchmark::kMillisecond);
