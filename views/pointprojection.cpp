/*
 * Projects scene points onto the sky chart under three laws that share one loop. The loop turns a
 * point into an offset from the observer and a distance, and passes both to the law, a small
 * lambda that writes the chart coordinates. The coordinate lists must be equally long, as the
 * length of the first one sets the count.
 */
#include "views/pointprojection.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gn {

namespace {

// Floor for the divisors, so a point at the observer or straight above it gives 0 instead of 0 /
// 0.
constexpr double kTiny = 1e-6;

// The offset of each point from the observer, lifted to the horizon when below it, with its
// distance; `law` writes the chart point of one offset.
template <class Law>
ProjectedPoints project(const std::vector<double>& x1, const std::vector<double>& y1,
                        const std::vector<double>& z1, double xobs, double yobs, double zobs,
                        Law law) {
  const std::size_t n = x1.size();
  ProjectedPoints p{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    // Lifted before the distance is taken, so a point below the horizon gets its horizontal
    // distance.
    const double x = x1[i] - xobs, y = y1[i] - yobs, z = std::max(z1[i] - zobs, 0.0);
    const double rr = std::max(std::sqrt(x * x + y * y + z * z), kTiny);
    p.zp[i] = rr;
    law(x, y, z, rr, p.xp[i], p.yp[i]);
  }
  return p;
}

}  // namespace

ProjectedPoints stereo(const std::vector<double>& x1, const std::vector<double>& y1,
                       const std::vector<double>& z1, double xobs, double yobs, double zobs) {
  return project(x1, y1, z1, xobs, yobs, zobs,
                 [](double x, double y, double z, double rr, double& xp, double& yp) {
                   // This is 1 + cos of the zenith angle, and sin / (1 + cos) is tan of half the
                   // angle: at 45 degrees, 0.7071 / 1.7071 = 0.4142.
                   const double k = 1 + z / rr;
                   xp = x / rr / k;
                   yp = y / rr / k;
                 });
}

ProjectedPoints equiv(const std::vector<double>& x1, const std::vector<double>& y1,
                      const std::vector<double>& z1, double xobs, double yobs, double zobs) {
  return project(x1, y1, z1, xobs, yobs, zobs,
                 [](double x, double y, double z, double, double& xp, double& yp) {
                   const double rpd = std::max(std::sqrt(x * x + y * y), kTiny);
                   const double zenith = std::numbers::pi / 2 - std::atan(z / rpd);
                   // Dividing by the horizontal distance here makes f * x and f * y carry both
                   // radius and direction.
                   const double f = std::numbers::sqrt2 * std::sin(zenith / 2) / rpd;
                   xp = f * x;
                   yp = f * y;
                 });
}

ProjectedPoints ortho(const std::vector<double>& x1, const std::vector<double>& y1,
                      const std::vector<double>& z1, double xobs, double yobs, double zobs) {
  return project(x1, y1, z1, xobs, yobs, zobs,
                 [](double x, double y, double, double rr, double& xp, double& yp) {
                   xp = x / rr;
                   yp = y / rr;
                 });
}

}  // namespace gn
