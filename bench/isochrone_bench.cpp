// The isochronal projection of a 10,000-triangle cut mesh at the default mask precision (10)
// and the largest (36): time, and the peak of heap memory during one call.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include "sunchart/projectionisochrone.hpp"

namespace {

std::atomic<std::size_t> live{0}, peak{0}, total{0};

void* allocate(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t size = malloc_usable_size(p);
  total += size;
  const std::size_t now = live += size;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  live -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

namespace {

// Walls around the view point, cut at its height: 100 facets in azimuth, 50 in height, two
// triangles each, 10 to 60 m away and up to 40 m high, so that most of them cross the band
// of the sun's declinations and many are clipped.
struct Scene {
  std::vector<double> X, Y, Z;
  rt::Matrix faces, colors;
};

Scene walls() {
  constexpr int na = 100, nh = 50;
  Scene s;
  for (int i = 0; i <= na; ++i) {
    const double a = 2 * std::numbers::pi * i / na;
    const double r = 10 + 50 * (0.5 + 0.5 * std::sin(3 * a));
    for (int j = 0; j <= nh; ++j) {
      s.X.push_back(r * std::cos(a));
      s.Y.push_back(r * std::sin(a));
      s.Z.push_back(1.5 + 40.0 * j / nh);
    }
  }
  s.faces = rt::Matrix(2 * na * nh, 3);
  s.colors = rt::Matrix(2 * na * nh, 3, 0.5);
  std::size_t f = 0;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nh; ++j) {
      const double p = i * (nh + 1) + j + 1, q = p + nh + 1;
      const double rows[2][3] = {{p, q, q + 1}, {p, q + 1, p + 1}};
      for (const auto& row : rows) {
        for (std::size_t k = 0; k < 3; ++k) s.faces(f, k) = row[k];
        ++f;
      }
    }
  return s;
}

void BM_ProjectionIsochrone(benchmark::State& state) {
  const Scene s = walls();
  const int nr = static_cast<int>(state.range(0));
  std::size_t faces = 0, vertices = 0, callpeak = 0, calltotal = 0;
  for (auto _ : state) {
    const std::size_t base = live.load();
    peak = base;
    const std::size_t total0 = total.load();
    gn::IsochroneMasks m =
        gn::projectionisochrone({0, 0, 1.5}, 45, 20, s.X, s.Y, s.Z, s.faces, s.colors, nr);
    callpeak = std::max(callpeak, peak.load() - base);
    calltotal = total.load() - total0;
    faces = m.faces.rows;
    vertices = m.vertices.rows;
    benchmark::DoNotOptimize(m);
  }
  state.counters["input_faces"] = static_cast<double>(s.faces.rows);
  state.counters["output_faces"] = static_cast<double>(faces);
  state.counters["output_vertices"] = static_cast<double>(vertices);
  state.counters["peak_heap_MB"] = static_cast<double>(callpeak) / (1024.0 * 1024.0);
  // Everything allocated during one call: fresh pages cost page faults.
  state.counters["allocated_MB"] = static_cast<double>(calltotal) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_ProjectionIsochrone)->Arg(10)->Arg(36)->Unit(benchmark::kMillisecond);
