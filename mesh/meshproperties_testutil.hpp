// Checks shared by the tests of the polygon meshers: a mesh of a region covers it exactly,
// turns every face counter-clockwise and has the region's boundary as its free edges.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "mesh/planpolygon.hpp"
#include "mesh/polygontriangulation.hpp"

namespace gn::testing {

// Twice the signed area of face f, from the cross product of its two sides leaving corner 1, so it
// is positive for a counter-clockwise face. Corners (0,0), (1,0), (0,1) give 1. The numbers in tri
// are 1-based, hence the - 1.
inline double area2(const PolygonMesh& m, std::size_t f) {
  const auto v = [&](std::size_t k) { return static_cast<std::size_t>(m.tri(f, k)) - 1; };
  return (m.X[v(1)] - m.X[v(0)]) * (m.Y[v(2)] - m.Y[v(0)]) -
         (m.X[v(2)] - m.X[v(0)]) * (m.Y[v(1)] - m.Y[v(0)]);
}

// Strict crossing of segments pq and rs (touching at an end does not count).
inline bool properlycross(double px, double py, double qx, double qy, double rx, double ry,
                          double sx, double sy) {
  // Side of c seen from the line ab: 1 left, -1 right, 0 in line. The tolerance scales with both
  // lengths, so the answer does not depend on the size of the mesh, and coinciding points give 0.
  auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
    const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    const double scale = std::hypot(bx - ax, by - ay) * std::hypot(cx - ax, cy - ay);
    return std::fabs(v) <= 1e-12 * scale ? 0 : (v > 0 ? 1 : -1);
  };
  const int a = orient(px, py, qx, qy, rx, ry), b = orient(px, py, qx, qy, sx, sy);
  const int c = orient(rx, ry, sx, sy, px, py), d = orient(rx, ry, sx, sy, qx, qy);
  // Both products are negative only if the ends of each segment lie strictly on opposite sides of
  // the other. One 0 makes a product 0, which is why a shared corner or a collinear overlap is not
  // counted.
  return a * b < 0 && c * d < 0;
}

// Distance from (x, y) to the segment ab.
inline double segmentdistance(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  // Position of the foot of the perpendicular along ab, clamped to the segment below. A segment of
  // zero length takes t = 0 and gives the distance to a.
  double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// Combines several checks because the area alone would let an overlap make up for a gap. Rings may
// turn either way, since their areas are taken without sign.
inline void expectcoversregion(const PolygonMesh& m, const PlanPolygon& outer,
                               const std::vector<PlanPolygon>& holes, const std::string& what) {
  SCOPED_TRACE(what);
  std::vector<PlanPolygon> rings{outer};
  rings.insert(rings.end(), holes.begin(), holes.end());
  double region = std::fabs(signedarea2(outer.x, outer.y)) / 2, perimeter = 0;
  for (const PlanPolygon& h : holes) region -= std::fabs(signedarea2(h.x, h.y)) / 2;
  for (const PlanPolygon& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const std::size_t j = (i + 1) % r.size();
      perimeter += std::hypot(r.x[j] - r.x[i], r.y[j] - r.y[i]);
    }

  double total = 0;
  std::size_t clockwise = 0;
  for (std::size_t f = 0; f < m.tri.rows; ++f) {
    const double a = area2(m, f);
    total += a / 2;
    // Written as a negation so that flat faces and NaN areas are counted too.
    if (!(a > 0)) ++clockwise;
  }
  EXPECT_NEAR(total, region, 1e-9);
  EXPECT_EQ(clockwise, 0u) << "faces not counter-clockwise";

  // Free edges: all on the boundary, and together exactly as long as it.
  double freelength = 0;
  std::size_t offboundary = 0;
  for (std::size_t r = 0; r < m.tabc.rows; ++r) {
    // A 0 in column 4 means that the edge has no second face, so it is free.
    if (m.tabc(r, 3) != 0) continue;
    const auto a = static_cast<std::size_t>(m.tabc(r, 0)) - 1;
    const auto b = static_cast<std::size_t>(m.tabc(r, 1)) - 1;
    freelength += std::hypot(m.X[b] - m.X[a], m.Y[b] - m.Y[a]);
    bool on = false;
    for (const PlanPolygon& ring : rings)
      for (std::size_t i = 0; i < ring.size() && !on; ++i) {
        const std::size_t j = (i + 1) % ring.size();
        // Both ends must lie on the same side of the ring. Tested separately, a chord cutting a
        // corner would pass, with its ends on two different sides.
        on = segmentdistance(m.X[a], m.Y[a], ring.x[i], ring.y[i], ring.x[j], ring.y[j]) < 1e-9 &&
             segmentdistance(m.X[b], m.Y[b], ring.x[i], ring.y[i], ring.x[j], ring.y[j]) < 1e-9;
      }
    if (!on) ++offboundary;
  }
  EXPECT_EQ(offboundary, 0u) << "free edges off the boundary";
  EXPECT_NEAR(freelength, perimeter, 1e-9);

  // No face side crosses a boundary side.
  std::size_t crossings = 0;
  for (std::size_t f = 0; f < m.tri.rows; ++f)
    for (std::size_t k = 0; k < 3; ++k) {
      const auto p = static_cast<std::size_t>(m.tri(f, k)) - 1;
      const auto q = static_cast<std::size_t>(m.tri(f, (k + 1) % 3)) - 1;
      for (const PlanPolygon& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const std::size_t j = (i + 1) % ring.size();
          if (properlycross(m.X[p], m.Y[p], m.X[q], m.Y[q], ring.x[i], ring.y[i], ring.x[j],
                            ring.y[j]))
            ++crossings;
        }
    }
  EXPECT_EQ(crossings, 0u) << "face sides crossing the boundary";
}

}  // namespace gn::testing
