#include "tools/common/geometry.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <utility>

#include <omp.h>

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

// The vertices (0-based) at the start and end of edge e (face * 3 + edge).
std::pair<std::size_t, std::size_t> edge_ends(std::span<const std::int32_t> faces,
                                              std::int64_t e) {
  const std::size_t f = static_cast<std::size_t>(e / 3), m = static_cast<std::size_t>(e % 3);
  return {static_cast<std::size_t>(faces[3 * f + m] - 1),
          static_cast<std::size_t>(faces[3 * f + (m + 1) % 3] - 1)};
}

// The plan line of edge e, or false for a short edge or one `seen` met just before.
bool line_of_edge(std::span<const std::int32_t> faces, std::span<const double> X,
                  std::span<const double> Y, std::int64_t e, SeenEdges& seen, EdgeLine& l) {
  const auto [ia, ib] = edge_ends(faces, e);
  return !seen.again(X[ia], Y[ia], X[ib], Y[ib]) && edge_line(X[ia], Y[ia], X[ib], Y[ib], l);
}

// A line direction, bit for bit.
struct Normal {
  std::uint64_t x, y;
  bool operator==(const Normal&) const = default;
};
struct NormalHash {
  std::size_t operator()(const Normal& n) const {
    return static_cast<std::size_t>((n.x * 0x9E3779B97F4A7C15ull) ^ (n.y + (n.y >> 29)));
  }
};
Normal normal_of(const EdgeLine& l) {
  return {std::bit_cast<std::uint64_t>(l.nx), std::bit_cast<std::uint64_t>(l.ny)};
}

// Lowers first[p] to e for each point p with |nx px + ny py + c| < tol, for every line
// (c, e) of one direction. The points are sorted once by nx px + ny py, the same sum the
// plain test forms: the sum plus c never decreases along that order, so each line's points
// are one run of it, found by two binary searches. Points whose sum is not finite and lines
// whose c is not finite never pass the test and are left out.
void lower_along_direction(double nx, double ny, std::span<const std::pair<double, int>> lines,
                           std::span<const double> px, std::span<const double> py,
                           std::vector<int>& first, bool parallel) {
  std::vector<std::pair<double, std::uint32_t>> order;
  order.reserve(px.size());
  for (std::size_t p = 0; p < px.size(); ++p) {
    const double s = nx * px[p] + ny * py[p];
    if (std::isfinite(s)) order.emplace_back(s, static_cast<std::uint32_t>(p));
  }
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::int64_t nl = static_cast<std::int64_t>(lines.size());
#pragma omp parallel for if (parallel) schedule(dynamic, 1024)
  for (std::int64_t i = 0; i < nl; ++i) {
    const auto [c, e] = lines[static_cast<std::size_t>(i)];
    if (!std::isfinite(c)) continue;
    const auto lo = std::partition_point(order.begin(), order.end(), [c](const auto& q) {
      return !(q.first + c > -kShiftTolerance);
    });
    const auto hi = std::partition_point(
        lo, order.end(), [c](const auto& q) { return q.first + c < kShiftTolerance; });
    for (auto it = lo; it != hi; ++it) lower_to(std::atomic_ref<int>(first[it->second]), e);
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
  // Each edge's line crosses about the square root of the grid's cells and meets their
  // points. Work of some tens of milliseconds is not worth waking threads for: on a busy
  // machine the wake-up costs more.
  const double cells = static_cast<double>(grid.size());
  const double walk = (1 + std::sqrt(cells)) * (1 + static_cast<double>(np) / cells);
  const bool parallel = static_cast<double>(nedges) * (1 + std::sqrt(cells)) >= 3e7;
  // Walls of towns take few directions. The lines of a direction met often enough to pay for
  // sorting the points along it are searched in that order instead of walked through the grid.
  const double sort = 4 * static_cast<double>(np) * std::log2(static_cast<double>(np) + 2);
  const double min_sorted = sort / walk;
  std::unordered_map<Normal, std::size_t, NormalHash> sorted;  // direction -> its group
  if (static_cast<double>(nedges) >= min_sorted) {
    // Each thread counts its share of the edges. A direction met often enough overall is met
    // often enough by one thread at least: only such candidates are summed over the threads.
    std::unordered_map<Normal, std::size_t, NormalHash> total;
#pragma omp parallel if (parallel)
    {
      std::unordered_map<Normal, std::size_t, NormalHash> mine;
      SeenEdges seen;
      EdgeLine l;
#pragma omp for schedule(static)
      for (std::int64_t e = 0; e < nedges; ++e)
        if (line_of_edge(faces, X, Y, e, seen, l)) ++mine[normal_of(l)];
      const double share = min_sorted / omp_get_num_threads();
#pragma omp critical
      for (const auto& [n, k] : mine)
        if (static_cast<double>(k) >= share) total.emplace(n, 0);
#pragma omp barrier
#pragma omp critical
      for (auto& [n, k] : total) {
        const auto it = mine.find(n);
        if (it != mine.end()) k += it->second;
      }
    }
    for (const auto& [n, k] : total)
      if (static_cast<double>(k) >= min_sorted) sorted.emplace(n, sorted.size());
  }

  std::vector<std::vector<std::pair<double, int>>> groups(sorted.size());  // (c, edge)
#pragma omp parallel if (parallel)
  {
    std::vector<std::vector<std::pair<double, int>>> mine(sorted.size());
    SeenEdges seen;
#pragma omp for schedule(dynamic, 256) nowait
    for (std::int64_t e = 0; e < nedges; ++e) {
      EdgeLine l;
      if (!line_of_edge(faces, X, Y, e, seen, l)) continue;
      if (!sorted.empty()) {
        const auto it = sorted.find(normal_of(l));
        if (it != sorted.end()) {
          mine[it->second].emplace_back(l.c, static_cast<int>(e));
          continue;
        }
      }
      grid.for_cells_near_line(l.nx, l.ny, l.c, kShiftTolerance, [&](std::size_t cell) {
        for (std::uint32_t k = start[cell]; k < start[cell + 1]; ++k) {
          const std::uint32_t p = items[k];
          if (std::abs(l.nx * px[p] + l.ny * py[p] + l.c) < kShiftTolerance)
            lower_to(std::atomic_ref<int>(first[p]), static_cast<int>(e));
        }
      });
    }
#pragma omp critical
    for (std::size_t g = 0; g < mine.size(); ++g)
      groups[g].insert(groups[g].end(), mine[g].begin(), mine[g].end());
  }
  for (const auto& [n, g] : sorted)
    lower_along_direction(std::bit_cast<double>(n.x), std::bit_cast<double>(n.y), groups[g], px,
                          py, first, parallel);

  for (std::size_t p = 0; p < np; ++p) {
    if (first[p] == INT_MAX) continue;
    const auto [ia, ib] = edge_ends(faces, first[p]);
    EdgeLine l;
    edge_line(X[ia], Y[ia], X[ib], Y[ib], l);
    px[p] += kShiftTolerance * l.nx;
    py[p] += kShiftTolerance * l.ny;
  }
}

}  // namespace gn::tools
