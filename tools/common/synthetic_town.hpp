// A synthetic town for benchmarks: n boxes of random size and height on a square street
// grid, and a measuring mesh of points 1.5 m above the ground on the free land around them.
// The point density is fixed, so twice the boxes means twice the area and twice the points.
#pragma once

#include <cstdint>

#include "tools/common/scene_job.hpp"

namespace gn::tools {

struct SyntheticTownSpec {
  int boxes = 100;
  double block = 30;         // street grid pitch (m)
  double point_spacing = 3;  // measuring mesh pitch (m)
  std::uint32_t seed = 1;
};

// Scene (10 triangles per box: four walls and a roof) and map points, as a job holds them.
SceneInput synthetic_town(const SyntheticTownSpec& spec);

}  // namespace gn::tools
