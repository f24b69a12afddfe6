#include "tools/common/triangle_hierarchy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "tools/common/large_tables.hpp"

namespace gn::tools {

namespace {

constexpr std::uint32_t kLeafItems = 4;  // below 8: a node keeps the count in 3 bits
constexpr std::uint32_t kParallelItems = 1u << 15;  // a scene worth the threads' start
constexpr std::uint32_t kTaskItems = 1u << 11;       // a subtree worth a task of its own

double coord(const Vec3& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The bounds along one axis of the parallelogram a triangle's first vertex spans with the
// other two.
void parallelogram_bounds(const Triangle& t, int axis, double& lo, double& hi) {
  const double v1 = coord(t.v[0], axis), v2 = coord(t.v[1], axis), v3 = coord(t.v[2], axis);
  const double v4 = v2 + v3 - v1;  // the parallelogram's fourth corner
  lo = std::min({v1, v2, v3, v4});
  hi = std::max({v1, v2, v3, v4});
}

}  // namespace

float float_below(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) > v ? std::nextafter(f, -HUGE_VALF) : f;
}

float float_above(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) < v ? std::nextafter(f, HUGE_VALF) : f;
}

// A child with an empty box, which every ray misses, and no triangle.
TriangleHierarchy::Ref TriangleHierarchy::empty() {
  Ref none;
  none.min_k = std::numeric_limits<std::int32_t>::max();
  for (int a = 0; a < 3; ++a) {
    none.lo[a] = HUGE_VAL;
    none.hi[a] = -HUGE_VAL;
  }
  return none;
}

bool TriangleHierarchy::parallelogram_box(const Triangle& t, double* box, double& scale) {
  bool finite = true;
  for (int a = 0; a < 3; ++a) {
    parallelogram_bounds(t, a, box[a], box[a + 3]);
    finite = finite && std::isfinite(box[a]) && std::isfinite(box[a + 3]);
    if (finite)
      scale = std::max({scale, std::abs(coord(t.v[0], a)), std::abs(coord(t.v[1], a)),
                        std::abs(coord(t.v[2], a))});
  }
  return finite;
}

TriangleHierarchy::TriangleHierarchy(std::span<const Triangle> tris)
    : TriangleHierarchy(tris, false) {}

TriangleHierarchy::TriangleHierarchy(std::span<const Triangle> tris, InTeam)
    : TriangleHierarchy(tris, true) {}

TriangleHierarchy::TriangleHierarchy(std::span<const Triangle> tris, bool in_team) : tris_(tris) {
  if (tris.size() >= kMaxTriangles)
    throw std::length_error("too many triangles for the ray-casting hierarchy");
  // Fresh tables of a large scene take huge pages: their page faults cost more than the
  // build itself. The triangles' boxes are not kept: the build works them out again from
  // the triangles wherever it needs them, which costs less than their table's memory
  // (a third of the peak at a million triangles).
  const std::size_t nt = tris.size();
  std::vector<double> centre;
  reserve_large(centre, 3 * nt);
  centre.resize(3 * nt);
  std::vector<unsigned char> finite_box(nt);
  double scale = 0;
  const auto measure = [&](std::ptrdiff_t kk, double& s) {
    const auto k = static_cast<std::size_t>(kk);
    const Triangle& t = tris[k];
    double box[6];
    finite_box[k] = parallelogram_box(t, box, s);
    for (int a = 0; a < 3; ++a)
      centre[3 * k + a] = (coord(t.v[0], a) + coord(t.v[1], a) + coord(t.v[2], a)) / 3;
  };
  const auto count = static_cast<std::ptrdiff_t>(nt);
  if (in_team) {
#pragma omp taskloop reduction(max : scale) if (nt > kParallelItems)
    for (std::ptrdiff_t kk = 0; kk < count; ++kk) measure(kk, scale);
  } else {
#pragma omp parallel for reduction(max : scale) if (nt > kParallelItems)
    for (std::ptrdiff_t kk = 0; kk < count; ++kk) measure(kk, scale);
  }
  scale_ = scale;
  // A triangle with a vertex not finite has no finite image: it hides nothing.
  reserve_large(items_, nt);
  for (std::size_t k = 0; k < nt; ++k)
    if (finite_box[k]) items_.push_back(static_cast<std::int32_t>(k));
  finite_box = {};
  if (!items_.empty()) {
    const auto n = static_cast<std::uint32_t>(items_.size());
    reserve_large(nodes_, node_count(n) + 1);
    nodes_.resize(node_count(n));
    Ref root;
    // Subtrees are built side by side: each one's items and place in the node table are
    // fixed before it starts, so the table is the same on any number of threads.
    if (in_team) {
      root = build(0, n, centre, 0);
    } else {
#pragma omp parallel if (n > kParallelItems)
#pragma omp single
      root = build(0, n, centre, 0);
    }
    if (root.count > 0) {  // a single leaf: a root node holds it beside empty children
      Node node;
      set_child(node, 0, root);
      for (int c = 1; c < kWidth; ++c) set_child(node, c, empty());
      nodes_.push_back(node);
    }
  }
}

std::span<const float> TriangleHierarchy::item_boxes() const {
  std::call_once(item_box_made_, [this] {
    reserve_large(item_box_, 6 * items_.size());
    item_box_.resize(6 * items_.size());
#pragma omp parallel for if (items_.size() > kParallelItems)
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(items_.size()); ++i) {
      const Triangle& t = tris_[static_cast<std::size_t>(items_[static_cast<std::size_t>(i)])];
      float* f = &item_box_[6 * static_cast<std::size_t>(i)];
      for (int a = 0; a < 3; ++a) {
        double lo, hi;
        parallelogram_bounds(t, a, lo, hi);
        f[a] = float_below(lo);
        f[a + 3] = float_above(hi);
      }
    }
  });
  return item_box_;
}

void TriangleHierarchy::set_child(Node& n, int c, const Ref& r) {
  for (int a = 0; a < 3; ++a) {
    n.lo[c][a] = float_below(r.lo[a]);
    n.hi[c][a] = float_above(r.hi[a]);
  }
  n.min_k[c] = r.min_k;
  n.ref[c] = r.ref << 3 | r.count;
}

// The sizes of the children of a node over n items (n > kLeafItems): the items halved, and
// each half halved again unless it makes a leaf.
int TriangleHierarchy::child_sizes(std::uint32_t n, std::uint32_t sizes[kWidth]) {
  int nc = 0;
  for (const std::uint32_t half : {n / 2, n - n / 2}) {
    if (half > kLeafItems) {
      sizes[nc++] = half / 2;
      sizes[nc++] = half - half / 2;
    } else {
      sizes[nc++] = half;
    }
  }
  return nc;
}

// The nodes of a subtree over n items (a leaf has none).
std::uint32_t TriangleHierarchy::node_count(std::uint32_t n) {
  if (n <= kLeafItems) return 0;
  std::uint32_t sizes[kWidth];
  const int nc = child_sizes(n, sizes);
  std::uint32_t total = 1;
  for (int c = 0; c < nc; ++c) total += node_count(sizes[c]);
  return total;
}

TriangleHierarchy::Ref TriangleHierarchy::build(std::uint32_t begin, std::uint32_t end,
                                                const std::vector<double>& centre,
                                                std::uint32_t index) {
  Ref r;
  for (int a = 0; a < 3; ++a) {
    r.lo[a] = HUGE_VAL;
    r.hi[a] = -HUGE_VAL;
  }
  r.min_k = std::numeric_limits<std::int32_t>::max();
  for (std::uint32_t i = begin; i < end; ++i) {
    const Triangle& t = tris_[static_cast<std::size_t>(items_[i])];
    for (int a = 0; a < 3; ++a) {
      double lo, hi;
      parallelogram_bounds(t, a, lo, hi);
      r.lo[a] = std::min(r.lo[a], lo);
      r.hi[a] = std::max(r.hi[a], hi);
    }
    r.min_k = std::min(r.min_k, items_[i]);
  }
  if (end - begin <= kLeafItems) {
    std::sort(items_.begin() + begin, items_.begin() + end);
    r.ref = begin;
    r.count = static_cast<std::uint16_t>(end - begin);
    return r;
  }
  // The children in the order of child_sizes; a child node's subtree follows the subtrees
  // of the children before it in the table.
  std::uint32_t bounds[kWidth + 1];
  int nc = 0;
  const std::uint32_t mid = split(begin, end, centre);
  for (const auto& [b, e] : {std::pair{begin, mid}, std::pair{mid, end}}) {
    bounds[nc++] = b;
    if (e - b > kLeafItems) bounds[nc++] = split(b, e, centre);
  }
  bounds[nc] = end;
  Ref child[kWidth];
  std::uint32_t next = index + 1;
  for (int c = 0; c < nc; ++c) {
    const std::uint32_t size = bounds[c + 1] - bounds[c], at = next;
    next += node_count(size);
#pragma omp task default(shared) firstprivate(c, at) if (size > kTaskItems)
    child[c] = build(bounds[c], bounds[c + 1], centre, at);
  }
#pragma omp taskwait
  Node n;
  for (int c = 0; c < kWidth; ++c) set_child(n, c, c < nc ? child[c] : empty());
  nodes_[index] = n;
  r.ref = index;
  r.count = 0;
  return r;
}

// Orders the items at the median centre along the widest spread of centres; returns the
// median's place.
std::uint32_t TriangleHierarchy::split(std::uint32_t begin, std::uint32_t end,
                                       const std::vector<double>& centre) {
  double clo[3], chi[3];
  for (int a = 0; a < 3; ++a) {
    clo[a] = HUGE_VAL;
    chi[a] = -HUGE_VAL;
  }
  for (std::uint32_t i = begin; i < end; ++i) {
    const auto k = static_cast<std::size_t>(items_[i]);
    for (int a = 0; a < 3; ++a) {
      clo[a] = std::min(clo[a], centre[3 * k + a]);
      chi[a] = std::max(chi[a], centre[3 * k + a]);
    }
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
  const std::uint32_t mid = begin + (end - begin) / 2;
  std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                   [&](std::int32_t p, std::int32_t q) {
                     const double cp = centre[3 * static_cast<std::size_t>(p) + axis];
                     const double cq = centre[3 * static_cast<std::size_t>(q) + axis];
                     return cp < cq || (cp == cq && p < q);
                   });
  return mid;
}

}  // namespace gn::tools
