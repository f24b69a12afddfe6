// The scene triangles for casting many rays, built once per job and shared read-only by every
// direction and thread. Embree's hierarchy (single precision, SIMD, chosen at run time for the
// processor) finds the triangles whose padded boxes a ray passes; the exact double-precision
// image test of hidden_points.hpp decides at each of them, so the verdicts are those of the
// plain loop over every triangle. Our own hierarchy can be kept beside it (it prunes by
// triangle number); the searches cast down it only should Embree fail to make its scene.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "tools/common/geometry.hpp"
#include "tools/common/triangle_hierarchy.hpp"

struct RTCDeviceTy;
struct RTCSceneTy;
struct RTCRay;

namespace gn::tools {

class RayScene {
 public:
  // When our own hierarchy is built: with the scene (a caller that searches it on every
  // direction, inside its parallel work, wants it built on all threads beforehand), or on the
  // first call of hierarchy() (a caller that needs it only for the rays Embree cannot take
  // then rarely holds it at all).
  enum class Hierarchy { Now, WhenNeeded };
  // How Embree builds its hierarchy: Thorough (its medium quality), or Quick (its low quality,
  // a Morton-order build several times faster and smaller, for a caller whose rays are few
  // beside the triangles or mostly settled before they are cast). Verdicts do not depend on it.
  enum class Build { Thorough, Quick };
  // The triangles must outlive the scene. `threads` build Embree's hierarchy (0: as many as
  // OpenMP would start).
  explicit RayScene(std::span<const Triangle> tris, int threads = 0,
                    Hierarchy hierarchy = Hierarchy::Now, Build build = Build::Thorough);
  ~RayScene();
  RayScene(const RayScene&) = delete;
  RayScene& operator=(const RayScene&) = delete;

  // Starts making Embree's scene on a thread of its own, for a caller whose rays will need it
  // and that has other work to do first; the first ray waits for it. Without this call the
  // first ray makes it.
  void build_in_background();

  const TriangleHierarchy& hierarchy() const;
  // Whether some triangle's image along u may be thin enough for the rounding of the image
  // test to pass points past its third edge: then the rays also go through the far halves.
  bool thin(const Vec3& u) const;
  std::span<const Triangle> triangles() const { return tris_; }

  // Rays along u (uz > 0) go to Embree when their slopes |ux/uz| + |uy/uz| stay within
  // kMaxSlope: the boxes are padded for the image test's rounding margins up to that slope
  // (a sun 0.006 degrees above the horizon; the padding in plan, 1e-5 of the scene's scale,
  // is about what the single-precision rays need besides). Steeper ones are left to the
  // binned search, which bins every triangle for them.
  static constexpr double kMaxSlope = 1e4;
  bool traces(const Vec3& u) const;
  // Scenes reaching farther from the origin are not given to Embree.
  static constexpr double kMaxReach = 1e15;
  // Scenes from this many triangles are read on all threads when made.
  static constexpr std::size_t kParallelTriangles = std::size_t{1} << 18;

  // The rays of n points along u: the line through (qx[r], qy[r], 0) along u, as the image
  // test sees it; pz the heights of free points (null for points on an object's map plane).
  // hit[r] becomes the 1-based number of a triangle that hides point r, 0 when none. Requires
  // traces(u); false (nothing cast) when Embree could not make its scene. The rays go one by
  // one: Embree's packets call back for every ray of the packet at a box any of them enters,
  // which measured slower here.
  bool occluded(const double* qx, const double* qy, const double* pz, std::size_t n, const Vec3& u,
                std::int32_t* hit) const {
    return occluded(qx, qy, pz, n, u, hit, thin(u));
  }
  // The same with thin(u) given: callers casting a few points at a time toward many directions
  // work it out once per direction (it runs over every group of normals).
  bool occluded(const double* qx, const double* qy, const double* pz, std::size_t n, const Vec3& u,
                std::int32_t* hit, bool thin_images) const;
  // The lowest hider of one such point: best becomes the smallest 0-based number below it of a
  // triangle that hides the point (unchanged when none does); the search ends as soon as one
  // below `stop` turns up. Requires traces(u); thin_images is thin(u). False (nothing cast)
  // when Embree could not make its scene. Embree cannot leave out subtrees by number: the ray
  // passes the whole line, and only the triangles below best are tested.
  bool lowest_hider(double qx, double qy, const double* pz, const Vec3& u, bool thin_images,
                    std::int32_t& best, std::int32_t stop) const;

 private:
  struct Callbacks;
  void group_normals(std::span<const Triangle> tris, std::span<const std::int32_t> finite,
                     double scale, bool parallel);
  std::span<const Triangle> tris_;
  mutable std::unique_ptr<TriangleHierarchy> hierarchy_;
  mutable std::once_flag hierarchy_made_;
  // Embree's primitives: runs of neighbouring triangles (see ray_scene.cpp).
  std::vector<std::uint32_t> prims_;
  double lo_[3] = {0, 0, 0}, hi_[3] = {0, 0, 0};  // the padded boxes' union
  RTCSceneTy* embree_scene(bool far) const;
  // What Embree's rays along one direction share (see line_ray): made once per call.
  struct Lines {
    double k[3];         // slopes in x and y per unit of height, and 1
    double z_in, z_out;  // the heights between which the lines cross the box's slab in z
    float dir[3];        // Embree's direction, its largest component 1
  };
  Lines lines_along(const Vec3& u) const;
  bool line_ray(double x, double y, const Lines& lines, RTCRay& ray) const;
  int threads_ = 1;
  Build build_ = Build::Thorough;
  // Made when first needed (embree_scene): the triangles' boxes, grown by the rounding of the
  // test, and the boxes of the far halves of the parallelograms.
  mutable RTCDeviceTy* device_ = nullptr;
  mutable RTCSceneTy* scene_ = nullptr;
  mutable RTCSceneTy* far_ = nullptr;
  mutable std::once_flag device_made_, far_made_;
  std::thread builder_;  // making Embree's scene in the background, when asked to
  std::unique_ptr<Callbacks> callbacks_;
  // Triangles grouped by their normals (a box of normals and the largest thinness factor);
  // always_thin_ for triangles with no normal.
  struct NormalGroup {
    double lo[3], hi[3], factor;
  };
  std::vector<NormalGroup> groups_;
  bool always_thin_ = false;
};

// The margin of the image test's rounding in height at a scene's scale (the largest magnitude
// of a vertex coordinate); in the plane it grows with the direction's slopes.
inline double rounding_margin(double scale) {
  return 1e-9 * (1 + scale);
}

}  // namespace gn::tools
