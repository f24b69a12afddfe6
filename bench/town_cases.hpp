// The jobs the map tools and their Embree reference are timed on: synthetic towns of a
// given size, and the directions each tool casts rays in for them.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/embree_reference.hpp"
#include "tools/common/scene_job.hpp"
#include "tools/energymap/energymap.hpp"
#include "tools/sunmap/sunmap_job.hpp"

namespace gn::bench {

// A town of boxes (10 triangles each) on a 20 m street grid with about `triangles`
// triangles, and about `points` map points 1.5 m above the streets.
tools::SceneInput town(std::int64_t triangles, std::int64_t points);

// The directions `sunmap` casts for a sky grid in a projection: the centres of the cells
// inside the chart's disc, in the tool's order. `sunmap_proj` draws its chart over the
// stereographic ones.
std::vector<tools::Vec3> sky_directions(std::int32_t grid, tools::SkyProjection projection);

// An `energymap` job over the town's scene and points: a year at 45 degrees north in
// `steps_per_day` steps a day.
energymap::Job year_job(const tools::SceneInput& scene, std::int32_t steps_per_day);

// The lit time steps `energymap` examines for a job of free points, in its order: every
// step of a day until the first one with the sun down after it has risen.
std::vector<SunStep> sun_steps(const energymap::Job& job);

// The map points as the tools move them off the plan lines of scene edges.
void shift_points(tools::SceneInput& scene);

}  // namespace gn::bench
