#include "tools/common/triangle_hierarchy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gn::tools {

namespace {

constexpr std::uint32_t kLeafItems = 4;

double coord(const Vec3& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

TriangleHierarchy::TriangleHierarchy(std::span<const Triangle> tris) : tris_(tris) {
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
    build(0, static_cast<std::uint32_t>(items_.size()), centre);
  }
}

std::uint32_t TriangleHierarchy::build(std::uint32_t begin, std::uint32_t end,
                                       std::vector<double>& centre) {
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node n;
  double clo[3], chi[3];
  for (int a = 0; a < 3; ++a) {
    n.lo[a] = clo[a] = std::numeric_limits<double>::infinity();
    n.hi[a] = chi[a] = -std::numeric_limits<double>::infinity();
  }
  n.min_k = std::numeric_limits<std::int32_t>::max();
  for (std::uint32_t i = begin; i < end; ++i) {
    const std::int32_t k = items_[i];
    const double* b = &box_[6 * static_cast<std::size_t>(k)];
    for (int a = 0; a < 3; ++a) {
      n.lo[a] = std::min(n.lo[a], b[a]);
      n.hi[a] = std::max(n.hi[a], b[a + 3]);
      clo[a] = std::min(clo[a], centre[3 * static_cast<std::size_t>(k) + a]);
      chi[a] = std::max(chi[a], centre[3 * static_cast<std::size_t>(k) + a]);
    }
    n.min_k = std::min(n.min_k, k);
  }
  if (end - begin <= kLeafItems) {
    std::sort(items_.begin() + begin, items_.begin() + end);
    n.first = begin;
    n.count = end - begin;
    nodes_[index] = n;
    return index;
  }
  // Halve the items at the median centre along the widest spread of centres.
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
  build(begin, mid, centre);
  n.first = build(mid, end, centre);
  n.count = 0;
  nodes_[index] = n;
  return index;
}

}  // namespace gn::tools
