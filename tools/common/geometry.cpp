#include "tools/common/geometry.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include <omp.h>

#include "tools/common/plane_grid.hpp"
#include "tools/common/shared_bounds.hpp"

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

// The points sorted by nx px + ny py for one line direction, the same sum the plain test
// forms: the sum plus c never decreases along that order, so the points of a line with
// |sum + c| < tol are one run of it, found by two binary searches. Points whose sum is not
// finite and lines whose c is not finite never pass the test and are left out.
class PointsAcross {
 public:
  PointsAcross(double nx, double ny, std::span<const double> px, std::span<const double> py) {
    order_.reserve(px.size());
    for (std::size_t p = 0; p < px.size(); ++p) {
      const double s = nx * px[p] + ny * py[p];
      if (std::isfinite(s)) order_.emplace_back(s, static_cast<std::uint32_t>(p));
    }
    std::sort(order_.begin(), order_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // Calls f(p) for every point p with |nx px + ny py + c| < tol.
  template <class F>
  void near(double c, double tol, F&& f) const {
    if (!std::isfinite(c)) return;
    const auto lo = std::partition_point(order_.begin(), order_.end(),
                                         [&](const auto& q) { return !(q.first + c > -tol); });
    const auto hi = std::partition_point(lo, order_.end(),
                                         [&](const auto& q) { return q.first + c < tol; });
    for (auto it = lo; it != hi; ++it) f(it->second);
  }

 private:
  std::vector<std::pair<double, std::uint32_t>> order_;
};

// The keys met most among those added, in little memory: a key that makes more than
// 1 / (kSlots + 1) of them is kept, with a count no greater than its own.
class FrequentNormals {
 public:
  void add(const Normal& n) {
    const auto it = counts_.find(n);
    if (it != counts_.end()) {
      ++it->second;
    } else if (counts_.size() < kSlots) {
      counts_.emplace(n, 1);
    } else {  // one of each kept key goes with the new key
      for (auto i = counts_.begin(); i != counts_.end();) i = --i->second == 0 ? counts_.erase(i) : ++i;
    }
  }
  const std::unordered_map<Normal, std::size_t, NormalHash>& kept() const { return counts_; }

 private:
  static constexpr std::size_t kSlots = 1024;
  std::unordered_map<Normal, std::size_t, NormalHash> counts_;
};

// Edges frequent_directions counts, about, in a large scene.
constexpr std::int64_t kCountedEdges = std::int64_t{1} << 16;

// The directions met by at least `min_lines` of the edges' lines, most met first, at most
// `most` of them. Each thread keeps the directions met most in its share of the edges (most
// directions, those of roof diagonals, are met once or twice); then the kept ones are counted
// exactly. In a scene of three times kCountedEdges edges or more, only every stride-th edge
// is counted and each stands for stride of them: which directions the shift searches in
// sorted order changes only its time, not the points moved, and such a sample tells the
// frequent ones.
std::vector<Normal> frequent_directions(std::span<const std::int32_t> faces,
                                        std::span<const double> X, std::span<const double> Y,
                                        double min_lines, std::size_t most, bool parallel) {
  const std::int64_t nedges = static_cast<std::int64_t>(faces.size() / 3 * 3);
  // Prime to 3, so that the three edges of the faces are counted alike.
  const std::int64_t stride = std::max<std::int64_t>(1, nedges / kCountedEdges) / 3 * 3 + 1;
  const std::int64_t counted = (nedges + stride - 1) / stride;
  std::unordered_map<Normal, std::size_t, NormalHash> total;
#pragma omp parallel if (parallel)
  {
    {
      FrequentNormals mine;
      SeenEdges seen;
      EdgeLine l;
#pragma omp for schedule(static)
      for (std::int64_t i = 0; i < counted; ++i)
        if (line_of_edge(faces, X, Y, i * stride, seen, l)) mine.add(normal_of(l));
#pragma omp critical
      for (const auto& [n, k] : mine.kept()) total.emplace(n, 0);
    }
#pragma omp barrier
    std::unordered_map<Normal, std::size_t, NormalHash> mine;
    SeenEdges seen;
    EdgeLine l;
#pragma omp for schedule(static)
    for (std::int64_t i = 0; i < counted; ++i)
      if (line_of_edge(faces, X, Y, i * stride, seen, l) && total.contains(normal_of(l)))
        ++mine[normal_of(l)];
#pragma omp critical
    for (const auto& [n, k] : mine) total[n] += k;
  }
  std::vector<std::pair<std::size_t, Normal>> met;
  for (const auto& [n, k] : total)
    if (static_cast<double>(k) * static_cast<double>(stride) >= min_lines) met.emplace_back(k, n);
  std::sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Normal> out;
  for (std::size_t i = 0; i < std::min(most, met.size()); ++i) out.push_back(met[i].second);
  return out;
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
  // Walls of towns take few directions. The points are sorted across each direction met by
  // enough lines to pay for the sort, up to some 32 MB of sorted points, and those lines'
  // points are searched in that order instead of walked through the grid.
  const double sort = 4 * static_cast<double>(np) * std::log2(static_cast<double>(np) + 2);
  const double min_sorted = sort / walk;
  std::vector<Normal> directions;
  if (static_cast<double>(nedges) >= min_sorted)
    directions = frequent_directions(faces, X, Y, min_sorted,
                                     std::max<std::size_t>(1, (std::size_t{1} << 21) / np),
                                     parallel);
  std::unordered_map<Normal, std::size_t, NormalHash> sorted;  // direction -> its place
  std::vector<std::optional<PointsAcross>> across(directions.size());
#pragma omp parallel for if (parallel) schedule(dynamic, 1)
  for (std::size_t d = 0; d < directions.size(); ++d)
    across[d].emplace(std::bit_cast<double>(directions[d].x),
                      std::bit_cast<double>(directions[d].y), px, py);
  for (std::size_t d = 0; d < directions.size(); ++d) sorted.emplace(directions[d], d);

#pragma omp parallel if (parallel)
  {
    SeenEdges seen;
#pragma omp for schedule(dynamic, 256)
    for (std::int64_t e = 0; e < nedges; ++e) {
      EdgeLine l;
      if (!line_of_edge(faces, X, Y, e, seen, l)) continue;
      const auto lower = [&](std::uint32_t p) {
        lower_to(std::atomic_ref<int>(first[p]), static_cast<int>(e));
      };
      if (!sorted.empty()) {
        const auto it = sorted.find(normal_of(l));
        if (it != sorted.end()) {
          across[it->second]->near(l.c, kShiftTolerance, lower);
          continue;
        }
      }
      grid.for_cells_near_line(l.nx, l.ny, l.c, kShiftTolerance, [&](std::size_t cell) {
        for (std::uint32_t k = start[cell]; k < start[cell + 1]; ++k) {
          const std::uint32_t p = items[k];
          if (std::abs(l.nx * px[p] + l.ny * py[p] + l.c) < kShiftTolerance) lower(p);
        }
      });
    }
  }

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
