#include "tools/common/triangle_hierarchy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace gn::tools {

namespace {

constexpr std::uint32_t kLeafItems = 4;  // below 8: a node keeps the count in 3 bits

double coord(const Vec3& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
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

TriangleHierarchy::TriangleHierarchy(std::span<const Triangle> tris) : tris_(tris) {
  // A node's reference keeps 29 bits for an item's place (and 3 for a leaf's count).
  if (tris.size() >= (std::size_t{1} << 29))
    throw std::length_error("too many triangles for the ray-casting hierarchy");
  box_.resize(6 * tris.size());
  std::vector<double> centre(3 * tris.size());
  for (std::size_t k = 0; k < tris.size(); ++k) {
    const Triangle& t = tris[k];
    bool finite = true;
    for (int a = 0; a < 3; ++a) {
      const double v1 = coord(t.v[0], a), v2 = coord(t.v[1], a), v3 = coord(t.v[2], a);
      const double v4 = v2 + v3 - v1;  // the parallelogram's fourth corner
      double* b = &box_[6 * k];
      b[a] = std::min({v1, v2, v3, v4});
      b[a + 3] = std::max({v1, v2, v3, v4});
      centre[3 * k + a] = (v1 + v2 + v3) / 3;
      finite = finite && std::isfinite(b[a]) && std::isfinite(b[a + 3]);
      if (finite) scale_ = std::max({scale_, std::abs(v1), std::abs(v2), std::abs(v3)});
    }
    // A triangle with a vertex not finite has no finite image: it hides nothing.
    if (finite) items_.push_back(static_cast<std::int32_t>(k));
  }
  if (!items_.empty()) {
    nodes_.reserve(2 * items_.size() / kLeafItems + 1);
    const Ref root = build(0, static_cast<std::uint32_t>(items_.size()), centre);
    if (root.count > 0) {  // a single leaf: a root node holds it beside empty children
      Node n;
      set_child(n, 0, root);
      for (int c = 1; c < kWidth; ++c) set_child(n, c, empty());
      nodes_.push_back(n);
    }
  }
  item_box_.reserve(6 * items_.size());
  for (const std::int32_t k : items_) {
    const double* b = &box_[6 * static_cast<std::size_t>(k)];
    for (int a = 0; a < 3; ++a) item_box_.push_back(float_below(b[a]));
    for (int a = 3; a < 6; ++a) item_box_.push_back(float_above(b[a]));
  }
  box_.clear();
  box_.shrink_to_fit();
}

void TriangleHierarchy::set_child(Node& n, int c, const Ref& r) {
  for (int a = 0; a < 3; ++a) {
    n.lo[c][a] = float_below(r.lo[a]);
    n.hi[c][a] = float_above(r.hi[a]);
  }
  n.min_k[c] = r.min_k;
  n.ref[c] = r.ref << 3 | r.count;
}

TriangleHierarchy::Ref TriangleHierarchy::build(std::uint32_t begin, std::uint32_t end,
                                                const std::vector<double>& centre) {
  Ref r;
  for (int a = 0; a < 3; ++a) {
    r.lo[a] = HUGE_VAL;
    r.hi[a] = -HUGE_VAL;
  }
  r.min_k = std::numeric_limits<std::int32_t>::max();
  for (std::uint32_t i = begin; i < end; ++i) {
    const auto k = static_cast<std::size_t>(items_[i]);
    const double* b = &box_[6 * k];
    for (int a = 0; a < 3; ++a) {
      r.lo[a] = std::min(r.lo[a], b[a]);
      r.hi[a] = std::max(r.hi[a], b[a + 3]);
    }
    r.min_k = std::min(r.min_k, items_[i]);
  }
  if (end - begin <= kLeafItems) {
    std::sort(items_.begin() + begin, items_.begin() + end);
    r.ref = begin;
    r.count = static_cast<std::uint16_t>(end - begin);
    return r;
  }
  // The items halved, and each half halved again unless it makes a leaf: up to four children.
  std::uint32_t bounds[kWidth + 1];
  int nc = 0;
  const std::uint32_t mid = split(begin, end, centre);
  for (const auto& [b, e] : {std::pair{begin, mid}, std::pair{mid, end}}) {
    bounds[nc++] = b;
    if (e - b > kLeafItems) bounds[nc++] = split(b, e, centre);
  }
  bounds[nc] = end;
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node n;
  for (int c = 0; c < kWidth; ++c)
    set_child(n, c, c < nc ? build(bounds[c], bounds[c + 1], centre) : empty());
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
