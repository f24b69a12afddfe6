// A bounding-box hierarchy over the scene triangles, built once per job and shared by every
// direction and thread: a ray then meets only the few boxes along its way instead of every
// triangle of the scene.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/geometry.hpp"

namespace gn::tools {

class TriangleHierarchy {
 public:
  struct Node {
    double lo[3], hi[3];
    std::int32_t min_k;   // smallest 0-based triangle number below the node
    std::uint32_t first;  // leaf: first of its items; inner: its second child (the first follows it)
    std::uint32_t count;  // leaf: number of items (at least one); inner: 0
  };

  // The triangles must outlive the hierarchy. A triangle's box holds the parallelogram its
  // first vertex spans with the other two, not just the triangle: the plane test of a
  // triangle's image decides its third edge through a sum that rounding can push past that
  // edge on thin images, never past the parallelogram (see hidden_points.cpp).
  explicit TriangleHierarchy(std::span<const Triangle> tris);

  std::span<const Triangle> triangles() const { return tris_; }
  std::span<const Node> nodes() const { return nodes_; }
  // Triangle numbers (0-based) of the leaves, ascending within each leaf.
  std::span<const std::int32_t> items() const { return items_; }
  // The largest magnitude of a vertex coordinate: the scale of the rounding margins.
  double scale() const { return scale_; }

 private:
  std::uint32_t build(std::uint32_t begin, std::uint32_t end, std::vector<double>& centre);

  std::span<const Triangle> tris_;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> items_;
  std::vector<double> box_;  // per triangle: lo x, y, z, hi x, y, z
  double scale_ = 0;
};

}  // namespace gn::tools
