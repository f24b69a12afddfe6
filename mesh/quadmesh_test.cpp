/*
 * Checks grids, splitting, refusals and the small helpers with values worked out by hand. Nodes
 * and faces are compared in full on a tiny grid and at chosen nodes on a larger one.
 */
#include "mesh/quadmesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/runtime/errors.hpp"

namespace {

using V = std::vector<double>;

TEST(QuadMesh, GridOnTheUnitSquare) {
  const gn::QuadGrid g = gn::mesh_quadu2({0, 1, 1, 0}, {0, 0, 1, 1}, 2, 1);
  EXPECT_EQ(g.X, (V{0, 0.5, 1, 0, 0.5, 1}));
  EXPECT_EQ(g.Y, (V{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(g.faces, rt::Matrix({{1, 2, 5, 4}, {2, 3, 6, 5}}));
}

TEST(QuadMesh, GridOnAParallelogram) {
  const gn::QuadGrid g = gn::mesh_quadu2({0, 4, 5, 1}, {0, 0, 2, 2}, 4, 2);
  ASSERT_EQ(g.X.size(), 15u);
  EXPECT_EQ(g.faces.rows, 8u);
  // With 5 nodes per row, index 4 ends the first row at P2, index 10 starts the last row at P4 and
  // index 14 is P3.
  EXPECT_DOUBLE_EQ(g.X[4], 4);
  EXPECT_DOUBLE_EQ(g.Y[4], 0);
  EXPECT_DOUBLE_EQ(g.X[10], 1);
  EXPECT_DOUBLE_EQ(g.Y[10], 2);
  EXPECT_DOUBLE_EQ(g.X[14], 5);
  EXPECT_DOUBLE_EQ(g.Y[14], 2);
  EXPECT_DOUBLE_EQ(g.X[7], 2.5);  // middle row, xi = 1/2
  EXPECT_DOUBLE_EQ(g.Y[7], 1);
}

TEST(QuadMesh, QuadrilateralsToTriangles) {
  const gn::SplitQuads a = gn::mesh_quad2tri(rt::Matrix({{1, 2, 5, 4}, {2, 3, 6, 5}}));
  EXPECT_EQ(a.tri, rt::Matrix({{1, 2, 5}, {2, 3, 6}, {1, 5, 4}, {2, 6, 5}}));
  EXPECT_EQ(a.indi, (V{1, 2, 1, 2}));
  // The row with NaN gives a single triangle, placed before both halves of the quadrilateral, so
  // row 2 appears twice in indi.
  const gn::SplitQuads b = gn::mesh_quad2tri(rt::Matrix({{1, 2, 3, NAN}, {4, 5, 6, 7}}));
  EXPECT_EQ(b.tri, rt::Matrix({{1, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
  EXPECT_EQ(b.indi, (V{1, 2, 2}));
}

TEST(QuadMesh, RefusesWhatIsNotAConvexQuadrilateral) {
  struct Case {
    const char* what;
    V x, y;
    const char* message;
  };
  // Lowering the corner by tan(a) leaves an angle of pi - 2a = pi * (1 - 2e-7), above the limit pi
  // * (1 - 1e-6). The shape is still convex, so it reaches the second check.
  const double a = std::numbers::pi * 1e-7;  // a corner closer to straight than amax allows
  const Case cases[] = {
      {"crossed order", {0, 2, 2, 0}, {0, 1, 0, 1}, "polygon is not convex"},
      {"reflex corner", {0, 4, 1, 0}, {0, 0, 1, 4}, "polygon is not convex"},
      {"nearly straight corner", {0, 1, 2, 1}, {0, -std::tan(a) * 1, 0, 1}, "points aligned"},
  };
  for (const Case& c : cases) {
    try {
      gn::mesh_quadu2(c.x, c.y, 1, 1);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const rt::RuntimeError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
}

TEST(QuadMesh, CornerAnglesAndParameters) {
  for (double a : gn::mesh_polygonangles({0, 1, 1, 0}, {0, 0, 1, 1}))
    EXPECT_DOUBLE_EQ(a, std::numbers::pi / 2);
  // Vertices 2 and 3 coincide, so each has a side of length 0 and reports angle 0 instead of NaN.
  const V twice = gn::mesh_polygonangles({0, 1, 1, 0}, {0, 0, 0, 1});
  EXPECT_EQ(twice[1], 0);
  EXPECT_EQ(twice[2], 0);
  EXPECT_EQ(gn::mesh_getparam("amax"), 3.1415895119971395);
  EXPECT_EQ(gn::mesh_getparam("itermax"), 50);
  try {
    gn::mesh_getparam("AMAX");
    ADD_FAILURE() << "no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_STREQ(e.what(), "unknown parameter AMAX");
  }
}

}  // namespace
