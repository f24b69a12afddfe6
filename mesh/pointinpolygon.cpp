/*
 * Classifies points by testing polygon sides: a point within tolerance of a side is on the
 * boundary, otherwise the parity of ray crossings tells inside from outside. The single-point
 * function hands every side to that test. The batch function first lists the sides by horizontal
 * band and hands over only those in the point's band, since other sides can neither touch the
 * point nor cross its ray. The lists hold pointers into the side vector, which must stay alive and
 * unresized while they are used.
 */
#include "mesh/pointinpolygon.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace gn {
namespace {

struct Side {
  double x1, y1, x2, y2;
};

// The platform's boundary tolerance (rt::inpolygon_on), so that both agree on which
// points are on a side.
double boundarytolerance(const PlanPolygon& poly) {
  double scale = 0;
  for (std::size_t i = 0; i < poly.size(); ++i)
    scale = std::max({scale, std::fabs(poly.x[i]), std::fabs(poly.y[i])});
  // The floor of 1 keeps the tolerance above zero for a polygon close to the origin; coordinates
  // up to 1000 give about 3.6e-12.
  return 16 * std::numeric_limits<double>::epsilon() * std::max(scale, 1.0);
}

bool onside(const Side& s, double x, double y, double tol) {
  if (x < std::min(s.x1, s.x2) - tol || x > std::max(s.x1, s.x2) + tol ||
      y < std::min(s.y1, s.y2) - tol || y > std::max(s.y1, s.y2) + tol)
    return false;
  const double ex = s.x2 - s.x1, ey = s.y2 - s.y1;
  const double dx = x - s.x1, dy = y - s.y1;
  // The cross product is the distance to the line times the side length, so the tolerance is
  // scaled by that length instead of dividing. For a zero-length side the product is 0 and the box
  // test above decides alone.
  return std::fabs(ex * dy - ey * dx) <= tol * std::max(std::hypot(ex, ey), tol);
}

// Even-odd crossing of the ray from (x, y) towards +x.
bool crosses(const Side& s, double x, double y) {
  // An end exactly at y counts as not above, so a vertex where the outline passes through the
  // ray's height is counted once, not twice. Horizontal sides stop here too, which keeps the
  // division below from meeting zero.
  if ((s.y1 > y) == (s.y2 > y)) return false;
  return x < s.x1 + (y - s.y1) * (s.x2 - s.x1) / (s.y2 - s.y1);
}

signed char locate(const Side* const* sides, std::size_t n, double x, double y, double tol) {
  bool inside = false;
  for (std::size_t k = 0; k < n; ++k) {
    if (onside(*sides[k], x, y, tol)) return kOnBoundary;
    if (crosses(*sides[k], x, y)) inside = !inside;
  }
  return inside ? kInside : kOutside;
}

std::vector<Side> sidesof(const PlanPolygon& poly) {
  const std::size_t n = poly.size();
  std::vector<Side> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    s[i] = {poly.x[i], poly.y[i], poly.x[j], poly.y[j]};
  }
  return s;
}

}  // namespace

signed char locatepoint(double x, double y, const PlanPolygon& poly) {
  const std::vector<Side> sides = sidesof(poly);
  std::vector<const Side*> all(sides.size());
  for (std::size_t k = 0; k < sides.size(); ++k) all[k] = &sides[k];
  return locate(all.data(), all.size(), x, y, boundarytolerance(poly));
}

std::vector<signed char> locatepoints(const std::vector<double>& px, const std::vector<double>& py,
                                      const PlanPolygon& poly) {
  std::vector<signed char> result(px.size(), kOutside);
  if (poly.size() < 2 || px.empty()) return result;
  const std::vector<Side> sides = sidesof(poly);
  const double tol = boundarytolerance(poly);
  const auto [ylo, yhi] = std::minmax_element(poly.y.begin(), poly.y.end());
  const double y0 = *ylo - tol, y1 = *yhi + tol;

  // Horizontal bands: every side is listed in each band its (widened) y range meets.
  const std::size_t nb = std::clamp<std::size_t>(sides.size(), 1, 1 << 14);
  const double h = (y1 - y0) / static_cast<double>(nb);
  auto bandof = [&](double y) {
    // A zero height puts everything in band 0. Otherwise the clamp brings y = y1, which would give
    // band nb, back into the last band.
    if (!(h > 0)) return std::size_t{0};
    const double b = std::floor((y - y0) / h);
    return static_cast<std::size_t>(std::clamp(b, 0.0, static_cast<double>(nb - 1)));
  };
  // Counts are stored one slot up, so the running sum turns start[b] into the first index of band
  // b: 3 and 1 entries give {0, 3, 1}, then {0, 3, 4}.
  std::vector<std::size_t> start(nb + 1, 0);
  auto forbands = [&](const Side& s, auto&& f) {
    const std::size_t b1 = bandof(std::min(s.y1, s.y2) - tol);
    const std::size_t b2 = bandof(std::max(s.y1, s.y2) + tol);
    for (std::size_t b = b1; b <= b2; ++b) f(b);
  };
  for (const Side& s : sides) forbands(s, [&](std::size_t b) { ++start[b + 1]; });
  for (std::size_t b = 0; b < nb; ++b) start[b + 1] += start[b];
  std::vector<const Side*> list(start[nb]);
  // A separate write cursor per band leaves start intact for the lookups.
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (const Side& s : sides) forbands(s, [&](std::size_t b) { list[fill[b]++] = &s; });

  for (std::size_t i = 0; i < px.size(); ++i) {
    const double y = py[i];
    // A NaN y fails this test too and stays outside.
    if (!(y >= y0 && y <= y1)) continue;
    const std::size_t b = bandof(y);
    result[i] = locate(list.data() + start[b], start[b + 1] - start[b], px[i], y, tol);
  }
  return result;
}

}  // namespace gn
