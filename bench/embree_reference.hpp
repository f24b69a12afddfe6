// The reference the map tools' speed is measured against: the same rays cast with Embree 3,
// the field's ray-traversal kernel. A point's ray toward a direction is blocked when it
// meets a scene triangle. Rays go in packets of 8 neighbouring points toward one direction.
// Embree's triangle test is single precision, so verdicts on rays that graze an edge may
// differ from the tools' exact ones: this is for timing, and for a check of the counts away
// from edges.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/common/geometry.hpp"

struct RTCDeviceTy;
struct RTCSceneTy;

namespace gn::bench {

// The scene's faces (1-based vertex numbers, three per face) as an Embree scene, built on
// `threads` threads.
class EmbreeScene {
 public:
  EmbreeScene(std::span<const std::int32_t> faces, std::span<const double> X,
              std::span<const double> Y, std::span<const double> Z, int threads);
  ~EmbreeScene();
  EmbreeScene(const EmbreeScene&) = delete;
  EmbreeScene& operator=(const EmbreeScene&) = delete;

  // Sets bit k of the result when the ray of point p0 + k (k < count <= 8) toward u meets
  // a triangle.
  unsigned blocked8(const double* px, const double* py, const double* pz, std::size_t count,
                    const tools::Vec3& u) const;

  // Per ray of point p0 + k (k < count <= 8) toward u, the lowest number of the faces it
  // meets (kNoFace when none): every hit is looked at, as the first face in table order
  // may be anywhere along the ray.
  static constexpr unsigned kNoFace = ~0u;
  void first_faces8(const double* px, const double* py, const double* pz, std::size_t count,
                    const tools::Vec3& u, unsigned first[8]) const;

 private:
  RTCDeviceTy* device_ = nullptr;
  RTCSceneTy* scene_ = nullptr;
};

struct Points {
  std::span<const double> x, y, z;
};

// Per point, the number of directions whose ray is blocked. Threads share the directions
// (as `sunmap` does).
std::vector<std::int64_t> blocked_by_direction(const EmbreeScene& scene, const Points& pts,
                                               std::span<const tools::Vec3> dirs);

// The same counts with threads sharing the points in packets (as `sunmap_proj` does).
std::vector<std::int64_t> blocked_by_point(const EmbreeScene& scene, const Points& pts,
                                           std::span<const tools::Vec3> dirs);

// Per point, the weights of the directions whose ray is blocked, added in the order of
// (first face met, direction): the order in which `sunmap_proj` adds a weighted chart's
// covered cells (the directions are given row by row, as its chart fills a triangle's
// cells). Threads share the points in packets.
std::vector<double> hidden_weight_in_table_order(const EmbreeScene& scene, const Points& pts,
                                                 std::span<const tools::Vec3> dirs,
                                                 std::span<const double> weights);

// A sun direction with the energy it brings to an unshaded receiver in its time step.
struct SunStep {
  tools::Vec3 u;
  double hours = 0, energy = 0;
};

struct SunTotals {
  std::vector<double> sunny, energy;  // per point, hours and kWh/m2
};

// Hours of sun and energy per point over the steps, threads sharing the points in packets.
SunTotals sun_totals(const EmbreeScene& scene, const Points& pts, std::span<const SunStep> steps);

}  // namespace gn::bench
