// Which map points a direction's ray from them meets a scene triangle, for one direction:
// the triangles and the points are projected along the direction onto the plane z = 0, where
// a point is hidden when its image lies in a triangle's image at a height not below it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tools/common/geometry.hpp"
#include "tools/common/plane_grid.hpp"
#include "tools/common/ray_scene.hpp"
#include "tools/common/triangle_hierarchy.hpp"

namespace gn::tools {

// The points of a search, as met by their rays in the plane z = 0.
struct PlanePoints {
  std::span<const double> qx, qy;  // images in the plane z = 0
  // Heights of free points: a point counts only below a triangle's highest vertex and
  // where the triangle is not below it. Empty for points on an object's map plane, which
  // every clipped triangle lies above.
  std::span<const double> z;
  // Triangles whose image box does not meet this box are skipped.
  double bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
};

// The image in z = 0 of a position along direction u (uz > 0).
inline double plane_x(double x, double z, const Vec3& u) {
  return x - (z / u.z) * u.x;
}
inline double plane_y(double y, double z, const Vec3& u) {
  return y - (z / u.z) * u.y;
}

// A triangle's image in the plane z = 0 for one direction, with the exact test of a point
// against it: the one test both searches below share, so they give the same verdicts.
struct TriangleImage {
  double q1x, q1y, a, c, b, dd, det;  // first vertex, edge vectors and their determinant
  double minx, maxx, miny, maxy;
  double z1, z2, z3, ztop;

  // The image of t along u (uz > 0); false when it cannot hold a point: not finite (a
  // direction grazing the plane) or seen edge-on.
  bool make(const Triangle& t, const Vec3& u);
  // Whether the image hides the point (x, y) of the plane; for a free point (free) its
  // height pz must lie below the triangle's top and not above the triangle there.
  bool hides(double x, double y, bool free, double pz) const {
    if (free && !(pz < ztop)) return false;
    if (x < minx || x > maxx || y < miny || y > maxy) return false;
    const double dx = x - q1x, dy = y - q1y;
    const double s = (dx * dd - dy * b) / det;
    const double t = (a * dy - dx * c) / det;
    if (!(s >= 0 && s <= 1 && t >= 0 && t <= 1 && s + t <= 1)) return false;
    return !free || (1 - s - t) * z1 + s * z2 + t * z3 >= pz;
  }
};

// Images of triangles along one direction, by table number (0-based), made when first asked
// for: the rays of neighbouring points along one direction meet the same triangles, and making
// an image costs more than testing a point against it. Direct-mapped; `restart` (for another
// direction) forgets every entry without clearing them.
class TriangleImageCache {
 public:
  static constexpr std::size_t kSize = 256;
  void restart() { ++stamp_; }
  // The image of tris[t] along u; null when it cannot hold a point.
  const TriangleImage* get(std::span<const Triangle> tris, std::size_t t, const Vec3& u) {
    const std::size_t e = t & (kSize - 1);
    if (made_in_[e] != stamp_ || of_[e] != t) {
      made_in_[e] = stamp_;
      of_[e] = t;
      ok_[e] = image_[e].make(tris[t], u);
    }
    return ok_[e] ? &image_[e] : nullptr;
  }

 private:
  std::uint64_t stamp_ = 1;
  std::array<std::uint64_t, kSize> made_in_{};  // the stamp each entry was made in
  std::array<std::size_t, kSize> of_{};
  std::array<bool, kSize> ok_{};
  std::array<TriangleImage, kSize> image_;
};

// One thread's working memory for the search, reused across directions.
class HiddenPointSearch {
 public:
  // An image of the binned search.
  struct Image : TriangleImage {
    std::int32_t k;  // 1-based triangle number
  };
  // For direction u (uz > 0) and `first` sized like the points: first[p] becomes the 1-based number
  // (table order) of the first triangle that hides point p, 0 when none; returns the largest of
  // them, 0 when nothing is hidden. The triangle images are binned in a plane grid over the
  // points, so each point tests only the triangles whose image boxes cover its cell, in table
  // order, until one hides it. The grid is turned to the direction's azimuth (along which the
  // images of upright faces stretch) when that leaves fewer point-image pairs to test.
  std::int32_t run(std::span<const Triangle> tris, const PlanePoints& pts, const Vec3& u,
                   std::span<std::int32_t> first);
  // The same verdicts and return with a hint per point: hints[p] (1-based, 0 for none) a
  // triangle that hid point p toward a neighbouring direction, tested before the point's cell.
  // Neighbouring directions are mostly hidden by the same triangles, so most hidden points skip
  // the search of their cell; only those whose hint may exceed the largest first hider are
  // searched below it. first[p] is then some triangle that hides p, not always the first.
  std::int32_t run(std::span<const Triangle> tris, const PlanePoints& pts, const Vec3& u,
                   std::span<std::int32_t> first, std::span<const std::int32_t> hints);
  // The same verdicts with the scene's hierarchy: when the scene has more than kCastRatio
  // triangles per point, each point's ray goes down the hierarchy, and the work of a direction
  // no longer grows with the whole scene; otherwise the binned search above runs. The return
  // is the same; first[p] is then some triangle that hides p, not always the first.
  static constexpr std::size_t kCastRatio = 64;
  // Triangles binned at a time by run (at least as many as points): some 20 MB of images.
  static constexpr std::size_t kBlock = std::size_t{1} << 17;
  std::int32_t run(const TriangleHierarchy& scene, const PlanePoints& pts, const Vec3& u,
                   std::span<std::int32_t> first);
  // Only which points are hidden: hidden[p] becomes the 1-based number of a triangle that
  // hides point p, 0 when none (less work than run when the scene's hierarchy is cast).
  void mark(const TriangleHierarchy& scene, const PlanePoints& pts, const Vec3& u,
            std::span<std::int32_t> hidden);
  // The same verdicts and returns with Embree finding the candidates: when the scene has more
  // than kTraceRatio triangles per point (kMarkRatio for mark, which needs no first hiders, the
  // binned search's by-product) and the direction is not too steep for its padding, the
  // points' rays go down Embree's hierarchy; otherwise as above.
  static constexpr std::size_t kTraceRatio = 4;
  static constexpr std::size_t kMarkRatio = 1;
  // Both bin the directions too steep for Embree's padding (a few low suns a year, the rim of
  // a sky grid) rather than casting them down our hierarchy, which they then never build: on a
  // scene traced otherwise in smaller blocks, as every thread may hold them at once.
  static constexpr std::size_t kMarkBlock = std::size_t{1} << 13;
  std::int32_t run(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
                   std::span<std::int32_t> first, std::span<const std::int32_t> hints = {});
  void mark(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
            std::span<std::int32_t> hidden);
  // RayScene::occluded over the points with hints: hidden[p] on entry a triangle that hid
  // point p toward a neighbouring direction (1-based, 0 for none), tested first with the
  // triangles beside it in the table (the other half of a quad); only the points none of them
  // hides are cast. On return as occluded leaves it; false when Embree could not make its
  // scene. thin_images is scene.thin(u).
  bool occluded(const RayScene& scene, const PlanePoints& pts, const Vec3& u, bool thin_images,
                std::span<std::int32_t> hidden);
  // From some hider of each point toward u (first[p], 1-based, 0 when the point is not hidden,
  // as mark gives), the largest first hider of the points, searched through Embree (the first
  // hiders of the points that may give it become first[p]); -1 when Embree could not make its
  // scene. Requires the scene to trace u.
  std::int32_t largest_first(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
                             std::span<std::int32_t> first);

 private:
  bool casts(std::size_t triangles, const PlanePoints& pts, const Vec3& u) const;
  // run with the triangles binned block_size at a time (at least as many as points).
  std::int32_t run_blocks(std::span<const Triangle> tris, const PlanePoints& pts, const Vec3& u,
                          std::span<std::int32_t> first, std::size_t block_size,
                          std::span<const std::int32_t> hints = {});
  // The points not hidden yet that their hint, a triangle beside it in the table or the
  // previous point's hider hides, among the triangles of the block [k0, k1) whose images were
  // kept (slot_): first[p] becomes that hider. How many it hid.
  std::size_t test_hints(std::size_t k0, std::size_t k1, const PlanePoints& pts,
                         std::span<const std::int32_t> hints, std::span<std::int32_t> first);
  bool traces(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
              std::size_t ratio) const;
  // hidden[p] becomes some triangle that hides point p (1-based), 0 when none.
  void cast(const TriangleHierarchy& scene, const PlanePoints& pts, const Vec3& u,
            std::span<std::int32_t> hidden);
  void trace(const RayScene& scene, const PlanePoints& pts, const Vec3& u,
             std::span<std::int32_t> hidden);
  // From some hider of each point in first, the first hider of the points whose first hider
  // is the largest; returns that largest first hider (0 when no point is hidden).
  std::int32_t last_first(const TriangleHierarchy& scene, const PlanePoints& pts, const Vec3& u,
                          std::span<std::int32_t> first);
  // Points whose number is at most `last` are left as they are.
  template <class Lower>
  std::int32_t largest_of_first(std::span<std::int32_t> first, Lower lower,
                                std::int32_t last = 0);
  // The binned search's points not hidden yet (first[p] == 0) sorted by their grid cell, their
  // images and heights side by side (lane_x_, ...), the points of cell c from point_start_[c].
  void bin_points(const PlaneGrid& grid, std::span<const double> cx, std::span<const double> cy,
                  const PlanePoints& pts, std::span<const std::int32_t> first);
  // Each binned point against the images of its cell in table order, a few points of a cell at
  // a time, until one hides it: first[p] its number; returns the largest of them (0: none).
  template <class Entry>
  std::int32_t test_cells(std::size_t cells, bool free_points, const std::vector<Entry>& entries,
                          std::span<std::int32_t> first);
  std::unique_ptr<Image[]> images_;  // image_room_ of them, the first ones of a block kept
  std::size_t image_room_ = 0;
  TriangleImageCache hint_images_;  // of the hints occluded tests
  std::vector<double> cast_x_, cast_y_, cast_z_;  // the points occluded casts
  std::vector<std::uint32_t> cast_point_;
  std::vector<std::int32_t> cast_hit_;
  std::vector<std::int32_t> slot_;  // per triangle of a block, its image's place (-1: none)
  std::vector<std::uint32_t> cell_range_;  // per image: col0, col1, row0, row1
  std::vector<std::uint32_t> start_, pos_, entries_;
  // Per row of cells (one wider than the grid), where image boxes begin and end.
  std::vector<std::uint32_t> row_edges_;
  std::vector<std::uint16_t> short_entries_;  // entries_ where a block has at most 65536 images
  std::vector<double> pa_, pb_;               // the points in the grid's turned axes
  std::vector<std::uint32_t> order_;
  std::vector<std::size_t> sums_;  // points per grid cell, summed from the corner
  std::vector<std::uint32_t> point_cell_, point_start_, lane_point_;
  std::vector<double> lane_x_, lane_y_, lane_z_;
};

}  // namespace gn::tools
