#include "tools/common/geometry.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>

#include "tools/common/plane_grid.hpp"

namespace gn::tools {

bool faces_in_range(std::span<const std::int32_t> faces, std::int64_t nv) {
  return std::all_of(faces.begin(), faces.end(),
                     [nv](std::int32_t v) { return v >= 1 && v <= nv; });
}

void split_columns(std::span<const double> rows, std::vector<double>& x, std::vector<double>& y,
                   std::vector<double>& z) {
  const std::size_t n = rows.size() / 3;
  x.resize(n);
  y.resize(n);
  z.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = rows[3 * i];
    y[i] = rows[3 * i + 1];
    z[i] = rows[3 * i + 2];
  }
}

namespace {

constexpr double kShiftTolerance = 1e-4;

struct EdgeLine {
  double nx = 0, ny = 0, c = 0;
};

// The plan line of an edge with its unit normal to the left, or false for a short edge.
bool edge_line(double ax, double ay, double bx, double by, EdgeLine& l) {
  const double L = std::hypot(bx - ax, by - ay);
  if (L < kShiftTolerance) return false;
  l.nx = -(by - ay) / L;
  l.ny = (bx - ax) / L;
  l.c = -(l.nx * ax + l.ny * ay);
  return true;
}

// The plan edges a thread met last. An edge met again (the bottom and top edges of an upright
// wall, a roof's edge over a wall) marks the same points as the earlier one, which wins: it is
// skipped. A thread takes its edges in ascending order, so what it met is earlier.
class SeenEdges {
 public:
  SeenEdges() { std::fill(&slots_[0][0], &slots_[0][0] + 4 * kSlots, ~std::uint64_t{0}); }
  // Whether the edge from (ax, ay) to (bx, by) is one of those, bit for bit; it is one after.
  bool again(double ax, double ay, double bx, double by) {
    const std::uint64_t key[4] = {std::bit_cast<std::uint64_t>(ax), std::bit_cast<std::uint64_t>(ay),
                                  std::bit_cast<std::uint64_t>(bx), std::bit_cast<std::uint64_t>(by)};
    std::uint64_t h = 0;
    for (const std::uint64_t k : key) h = (h ^ k) * 0x9E3779B97F4A7C15ull;
    std::uint64_t* slot = slots_[h >> (64 - kBits)];
    if (std::equal(key, key + 4, slot)) return true;
    std::copy(key, key + 4, slot);
    return false;
  }

 private:
  static constexpr int kBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  std::uint64_t slots_[kSlots][4];
};

void lower_to(std::atomic_ref<int> slot, int value) {
  int cur = slot.load(std::memory_order_relaxed);
  while (value < cur && !slot.compare_exchange_weak(cur, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

void shift_points_off_edges(std::span<const std::int32_t> faces, std::span<const double> X,
                            std::span<const double> Y, std::span<double> px, std::span<double> py) {
  const std::size_t np = px.size();
  const std::size_t nf = faces.size() / 3;
  if (np == 0 || nf == 0) return;
  PlaneGrid grid = PlaneGrid::around(px, py, std::max<std::size_t>(1, np / 2));
  std::vector<std::uint32_t> start, items;
  grid.bin_points(px, py, start, items);

  // First edge (face * 3 + edge) whose line passes close to each point. All tests use the
  // unmoved positions, as a point is never tested again once it has moved.
  std::vector<int> first(np, INT_MAX);
  const std::int64_t nedges = static_cast<std::int64_t>(3 * nf);
  // Each edge's line crosses about the square root of the grid's cells. Work of some tens of
  // milliseconds is not worth waking threads for: on a busy machine the wake-up costs more.
  const double work =
      static_cast<double>(nedges) * (1 + std::sqrt(static_cast<double>(grid.size())));
#pragma omp parallel if (work >= 3e7)
  {
    SeenEdges seen;
#pragma omp for schedule(dynamic, 256)
    for (std::int64_t e = 0; e < nedges; ++e) {
      const std::size_t f = static_cast<std::size_t>(e / 3), m = static_cast<std::size_t>(e % 3);
      const std::size_t ia = static_cast<std::size_t>(faces[3 * f + m] - 1);
      const std::size_t ib = static_cast<std::size_t>(faces[3 * f + (m + 1) % 3] - 1);
      EdgeLine l;
      if (seen.again(X[ia], Y[ia], X[ib], Y[ib]) || !edge_line(X[ia], Y[ia], X[ib], Y[ib], l))
        continue;
      grid.for_cells_near_line(l.nx, l.ny, l.c, kShiftTolerance, [&](std::size_t cell) {
        for (std::uint32_t k = start[cell]; k < start[cell + 1]; ++k) {
          const std::uint32_t p = items[k];
          if (std::abs(l.nx * px[p] + l.ny * py[p] + l.c) < kShiftTolerance)
            lower_to(std::atomic_ref<int>(first[p]), static_cast<int>(e));
        }
      });
    }
  }
  for (std::size_t p = 0; p < np; ++p) {
    if (first[p] == INT_MAX) continue;
    const std::size_t f = static_cast<std::size_t>(first[p] / 3);
    const std::size_t m = static_cast<std::size_t>(first[p] % 3);
    const std::size_t ia = static_cast<std::size_t>(faces[3 * f + m] - 1);
    const std::size_t ib = static_cast<std::size_t>(faces[3 * f + (m + 1) % 3] - 1);
    EdgeLine l;
    edge_line(X[ia], Y[ia], X[ib], Y[ib], l);
    px[p] += kShiftTolerance * l.nx;
    py[p] += kShiftTolerance * l.ny;
  }
}

}  // namespace gn::tools
