/*
 * Builds the towns and jobs for timing and checking the map tools, and recomputes the directions
 * and sun steps those tools should use. A town is generated twice, the second time with a point
 * spacing corrected by the first count. The sun steps repeat the energy map's arithmetic
 * independently, and the town check compares the two with exact equality, so even a reordered
 * expression here can show up as a different sun.
 */
#include "bench/town_cases.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/common/synthetic_town.hpp"

namespace gn::bench {

namespace {

constexpr double kBlock = 20;
constexpr double kPi = std::numbers::pi;

// Both builds in town() share the block and the seed, so only the spacing differs between them.
tools::SceneInput town_with_spacing(int boxes, double spacing) {
  return tools::synthetic_town({.boxes = boxes, .block = kBlock, .point_spacing = spacing, .seed = 7});
}

}  // namespace

tools::SceneInput town(std::int64_t triangles, std::int64_t points) {
  // Ten triangles make a box, rounded down but at least one: 1,005 triangles give 100 boxes.
  const int boxes = static_cast<int>(std::max<std::int64_t>(1, triangles / 10));
  // The points cover the free part of the town's ground, about 70 % of it: a first
  // spacing from that, then one correction by the count it gives.
  const double ground = 0.7 * boxes * kBlock * kBlock;
  double spacing = std::sqrt(ground / static_cast<double>(std::max<std::int64_t>(points, 1)));
  tools::SceneInput s = town_with_spacing(boxes, spacing);
  const double got = static_cast<double>(std::max<std::size_t>(s.PX.size(), 1));
  // The count falls with the square of the spacing, so 1,210 points where 1,000 were wanted widen
  // it by a factor of 1.1.
  spacing *= std::sqrt(got / static_cast<double>(points));
  return town_with_spacing(boxes, spacing);
}

std::vector<tools::Vec3> sky_directions(std::int32_t grid, tools::SkyProjection projection) {
  const std::vector<double> centres = tools::sky_cell_centres(grid);
  std::vector<tools::Vec3> dirs;
  for (double y : centres)
    for (double x : centres)
      if (x * x + y * y <= 1) dirs.push_back(tools::sky_direction(x, y, projection));
  return dirs;
}

energymap::Job year_job(const tools::SceneInput& scene, std::int32_t steps_per_day) {
  energymap::Job job;
  job.scene = scene;
  job.nbg1 = steps_per_day;
  job.nbg2 = 365;
  job.hour1 = 0;
  job.hour2 = 24;
  job.latitude = 45;
  return job;
}

std::vector<SunStep> sun_steps(const energymap::Job& job) {
  const double slat = std::sin(job.latitude * kPi / 180), clat = std::cos(job.latitude * kPi / 180);
  const double pressure = 101.3 * std::exp(-job.altitude / 8200);
  const double dt = (job.hour2 - job.hour1) / job.nbg1;
  std::vector<SunStep> steps;
  for (std::int64_t j = 1; j <= job.nbg2; ++j) {
    const double d = static_cast<double>(job.day1) + static_cast<double>(j - 1) +
                     (job.icut == 12 ? 182.5 : 0.0);
    // The declination in radians: +23.5 degrees at d = 0, -23.5 at d = 182.5.
    const double delta = 23.5 * std::sin(2 * kPi * (d - 273.75) / 365) * kPi / 180;
    const double sd = std::sin(delta), cd = std::cos(delta);
    bool risen = false;
    for (std::int64_t k = 1; k <= job.nbg1; ++k) {
      // The middle of the step: with 24 steps from hour 0, the first is taken at 0.5.
      const double hour = job.hour1 + static_cast<double>(k - 1) * dt + dt / 2;
      const double H = (hour - 12) * kPi / 12;
      const double sx = -cd * std::sin(H);
      const double sy = sd * clat - cd * std::cos(H) * slat;
      const double sz = cd * std::cos(H) * clat + sd * slat;
      if (sz < 1e-6) {
        if (risen) break;
        continue;
      }
      risen = true;
      const double len = std::sqrt(sx * sx + sy * sy + sz * sz);
      const tools::Vec3 u{sx / len, sy / len, sz / len};
      if (!(u.z > 0)) continue;
      // With altitude 0 and u.z = 0.5 the exponent is 2, so I = 1.38 * 0.49 = 0.676.
      const double I = 1.38 * std::pow(0.7, (pressure / 101.3) / u.z);
      steps.push_back({u, dt, I * dt});
    }
  }
  return steps;
}

void shift_points(tools::SceneInput& s) {
  tools::shift_points_off_edges(s.faces, s.X, s.Y, s.PX, s.PY);
}

}  // namespace gn::bench
