// A bounding-box hierarchy over the scene triangles, built once per job and shared by every
// direction and thread: a ray then meets only the few boxes along its way instead of every
// triangle of the scene.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "tools/common/geometry.hpp"

namespace gn::tools {

// Single precision rounded down (up): never above (below) the value, so a box only grows.
float float_below(double v);
float float_above(double v);

class TriangleHierarchy {
 public:
  // An inner node holds the boxes of its (up to) four children, in single precision rounded
  // outward so a box only grows: a ray tests them all before it goes down any, and halves the
  // levels (each a wait on memory) of a binary hierarchy. A missing child has an empty box.
  static constexpr int kWidth = 4;
  struct alignas(64) Node {
    float lo[kWidth][3], hi[kWidth][3];
    std::int32_t min_k[kWidth];  // smallest 0-based triangle number below a child; none: max
    std::uint32_t ref[kWidth];   // a child node's index, or a leaf's first item, times 8,
                                 // plus the leaf's number of items (0 for a node)
    std::uint32_t count(int c) const { return ref[c] & 7; }
    std::uint32_t index(int c) const { return ref[c] >> 3; }
  };
  static_assert(sizeof(Node) == 128);

  // The triangles must outlive the hierarchy. A triangle's box holds the parallelogram its
  // first vertex spans with the other two, not just the triangle: the plane test of a
  // triangle's image decides its third edge through a sum that rounding can push past that
  // edge on thin images, never past the parallelogram (see hidden_points.cpp).
  explicit TriangleHierarchy(std::span<const Triangle> tris);
  // Built by tasks on the threads of the calling parallel region, beside the caller's other
  // tasks (call it from one of them, or from a single thread of the region): the same tables.
  struct InTeam {};
  TriangleHierarchy(std::span<const Triangle> tris, InTeam);
  // A node's reference keeps 29 bits for an item's place (and 3 for a leaf's count): larger
  // scenes are refused (std::length_error).
  static constexpr std::size_t kMaxTriangles = std::size_t{1} << 29;

  std::span<const Triangle> triangles() const { return tris_; }
  // The box of the parallelogram a triangle's first vertex spans with the other two (lo x, y,
  // z, hi x, y, z); false when a bound is not finite (the triangle then hides nothing). `scale`
  // grows to the magnitudes of the vertex coordinates, up to the first axis not finite.
  static bool parallelogram_box(const Triangle& t, double* box, double& scale);
  // The root is the first node; empty when no triangle is finite.
  std::span<const Node> nodes() const { return nodes_; }
  // Triangle numbers (0-based) of the leaves, ascending within each leaf.
  std::span<const std::int32_t> items() const { return items_; }
  // The items' boxes, in the same order, in single precision rounded outward: lo x, y, z,
  // hi x, y, z. Made at the first call (on all threads when called outside a parallel
  // region), since not every user of the hierarchy tests items by their boxes.
  std::span<const float> item_boxes() const;
  // The largest magnitude of a vertex coordinate: the scale of the rounding margins.
  double scale() const { return scale_; }

 private:
  struct Ref {
    std::uint32_t ref = 0;
    std::uint16_t count = 0;
    std::int32_t min_k = 0;
    double lo[3], hi[3];
  };
  TriangleHierarchy(std::span<const Triangle> tris, bool in_team);
  Ref build(std::uint32_t begin, std::uint32_t end, const std::vector<double>& centre,
            std::uint32_t index);
  static int child_sizes(std::uint32_t n, std::uint32_t sizes[kWidth]);
  static std::uint32_t node_count(std::uint32_t n);
  std::uint32_t split(std::uint32_t begin, std::uint32_t end, const std::vector<double>& centre);
  static Ref empty();
  void set_child(Node& n, int c, const Ref& r);

  std::span<const Triangle> tris_;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> items_;
  mutable std::vector<float> item_box_;
  mutable std::once_flag item_box_made_;
  double scale_ = 0;
};

}  // namespace gn::tools
