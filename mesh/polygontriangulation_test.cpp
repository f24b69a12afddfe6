/*
 * Checks the triangulation and the side refinement on small outlines whose results can be counted
 * by hand. The meshing cases go from the lone triangle, through a convex polygon that needs no
 * extra points, to an outline where a side has to be split. The refinement cases compare point
 * counts, then coordinates, then the limits on the ratio.
 */
#include "mesh/polygontriangulation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/meshproperties_testutil.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using gn::PlanPolygon;
using V = std::vector<double>;

// Both outlines describe the same triangle, listed in opposite directions. Only the face row
// changes, to 1 3 2 for the clockwise one; the points keep their input order and the edge table
// stays identical.
TEST(PolygonTriangulation, TriangleComesBackAsOneCounterClockwiseFace) {
  const rt::Matrix table({{1, 2, 1, 0, 3, 0}, {1, 3, 1, 0, 2, 0}, {2, 3, 1, 0, 1, 0}});
  const gn::PolygonMesh ccw = gn::mesh_meshpolygons({{0, 2, 0}, {0, 0, 1}}, {});
  EXPECT_EQ(ccw.tri, rt::Matrix({{1, 2, 3}}));
  EXPECT_EQ(ccw.tabc, table);
  EXPECT_EQ(ccw.X, (V{0, 2, 0}));
  const gn::PolygonMesh cw = gn::mesh_meshpolygons({{0, 0, 2}, {0, 1, 0}}, {});
  EXPECT_EQ(cw.tri, rt::Matrix({{1, 3, 2}}));
  EXPECT_EQ(cw.tabc, table);
  EXPECT_EQ(cw.X, (V{0, 0, 2}));
}

// Seven corners on an ellipse must give 7 - 2 = 5 faces. X is compared exactly, so an added or
// moved point fails the test.
TEST(PolygonTriangulation, ConvexPolygonUsesItsOwnPointsOnly) {
  PlanPolygon p;
  for (int k = 0; k < 7; ++k) {
    p.x.push_back(3 * std::cos(2 * M_PI * k / 7));
    p.y.push_back(2 * std::sin(2 * M_PI * k / 7));
  }
  const gn::PolygonMesh m = gn::mesh_meshpolygons(p, {});
  EXPECT_EQ(m.X, p.x);
  EXPECT_EQ(m.tri.rows, 5u);
  EXPECT_EQ(m.tabc.cols, 6u);
  gn::testing::expectcoversregion(m, p, {}, "heptagon");
}

TEST(PolygonTriangulation, MissingSideIsSplitAtItsCrossings) {
  // The side (0, 0)-(10, 0) runs between a tooth hanging down to y = 0.2 and a slit at
  // y = -0.2: Delaunay edges between them cross it, so it is split. The split points come
  // after the polygon's own points and lie on its sides.
  const PlanPolygon p{{0, 10, 10, 7, 7, 3, 3, -5, -5, 6, 6, 1},
                      {0, 0, 5, 5, 0.2, 0.2, 5, 5, -5, -5, -0.2, -0.2}};
  // Splitting a side is an ordinary outcome here, so it must not print anything on the console.
  testing::internal::CaptureStdout();
  const gn::PolygonMesh m = gn::mesh_meshpolygons(p, {});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_GT(m.X.size(), p.size());
  EXPECT_EQ(V(m.X.begin(), m.X.begin() + 12), p.x);
  // Each added point is measured against all the sides, and the nearest one must be within
  // rounding distance.
  for (std::size_t i = p.size(); i < m.X.size(); ++i) {
    double d = 1e9;
    for (std::size_t k = 0; k < p.size(); ++k) {
      const std::size_t j = (k + 1) % p.size();
      d = std::min(d, gn::testing::segmentdistance(m.X[i], m.Y[i], p.x[k], p.y[k], p.x[j], p.y[j]));
    }
    EXPECT_LT(d, 1e-12) << "point " << i + 1;
  }
  gn::testing::expectcoversregion(m, p, {}, "slit");
}

TEST(PolygonTriangulation, RefinementOfLongSides) {
  struct Case {
    const char* what;
    V x, y;
    std::size_t points;
  };
  // At ratio 2 the side of length 40 has its quotient 40 held to 10, giving ceil(10 / 2) = 5
  // parts. Two such sides and two uncut short ones make 2 * 5 + 2 * 1 = 12 points.
  const Case cases[] = {
      {"square stays", {0, 1, 1, 0}, {0, 0, 1, 1}, 4},
      {"1 x 4: long sides in 2", {0, 4, 4, 0}, {0, 0, 1, 1}, 6},
      {"1 x 40: capped at 5 parts", {0, 40, 40, 0}, {0, 0, 1, 1}, 12},
      {"coincident vertices: unchanged", {0, 4, 4, 4, 0}, {0, 0, 0, 1, 1}, 5},
  };
  for (const Case& c : cases) {
    const PlanPolygon r = gn::checkpolygonar(c.x, c.y, 2);
    EXPECT_EQ(r.x.size(), c.points) << c.what;
  }
  const PlanPolygon r = gn::checkpolygonar({0, 4, 4, 0}, {0, 0, 1, 1}, 2);
  // The midpoints appear in walking order, one on the way out along y = 0 and one on the way back
  // along y = 1.
  EXPECT_EQ(r.x, (V{0, 2, 4, 4, 2, 0}));
  EXPECT_EQ(r.y, (V{0, 0, 0, 1, 1, 1}));
}

TEST(PolygonTriangulation, RefinementRatioIsBoundedAndPositive) {
  struct Case {
    double ratio;
    std::size_t points;  // of the 1 x 40 rectangle; 0: refused
  };
  // A tiny ratio is held to at most 100 parts a side instead of asking for millions of points.
  for (const Case& c : {Case{2, 12}, {0.1, 2 * 10 + 2 * 100}, {1e-3, 2 * 100 + 2 * 100},
                        {1e-300, 400}, {0, 0}, {-2, 0}, {std::nan(""), 0}, {INFINITY, 0}}) {
    // A count of 0 marks the ratios that must raise an error: zero, negative, NaN and infinite.
    if (c.points == 0) {
      EXPECT_THROW(gn::checkpolygonar({0, 40, 40, 0}, {0, 0, 1, 1}, c.ratio), rt::RuntimeError)
          << c.ratio;
      continue;
    }
    EXPECT_EQ(gn::checkpolygonar({0, 40, 40, 0}, {0, 0, 1, 1}, c.ratio).x.size(), c.points)
        << c.ratio;
  }
}

}  // namespace
