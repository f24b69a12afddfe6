/*
 * Exercises both routes of the sized mesher: the structured grid for a parallelogram without
 * holes, and boundary points plus an inside grid for the rest. The routes are told apart by what
 * they print and by the width of their edge table. Standard output is therefore captured around
 * the calls, either to check it or to keep the iteration trace out of the test log.
 */
#include "mesh/polygonmesher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/meshproperties_testutil.hpp"
#include "mesh/polygonoffset.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using gn::PlanPolygon;
using V = std::vector<double>;

double facearea2(const gn::PolygonMesh& m, std::size_t f) {
  return gn::testing::area2(m, f);
}

TEST(PolygonMesher, ParallelogramTakesTheStructuredGridSilently) {
  testing::internal::CaptureStdout();
  const gn::PolygonMesh m = gn::mesh_meshpolygons2(1, {{0, 10, 10, 0}, {0, 0, 4, 4}});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Sides 10 and 4 at size 1 give 11 x 5 nodes and 10 x 4 cells of two triangles.
  EXPECT_EQ(m.X.size(), 55u);
  EXPECT_EQ(m.tri.rows, 80u);
  EXPECT_EQ(m.tabc.cols, 4u);
  gn::testing::expectcoversregion(m, {{0, 10, 10, 0}, {0, 0, 4, 4}}, {}, "rectangle");

  // A size above both side lengths still gives one piece per side, hence a single cell split along
  // its diagonal from node 1 to node 4.
  const gn::PolygonMesh small = gn::mesh_meshpolygons2(5, {{0, 2, 2, 0}, {0, 0, 1, 1}});
  EXPECT_EQ(small.X, (V{0, 2, 0, 2}));
  EXPECT_EQ(small.Y, (V{0, 0, 1, 1}));
  EXPECT_EQ(small.tri, rt::Matrix({{1, 2, 4}, {1, 4, 3}}));
}

// The structured grid keeps the turning of the outline, so a clockwise square gives negative
// areas. Adding a hole forces the other route, whose faces turn counter-clockwise whatever the
// outline does.
TEST(PolygonMesher, OrientationOfTheTwoCases) {
  const PlanPolygon cw{{0, 0, 4, 4}, {0, 4, 4, 0}};
  const gn::PolygonMesh structured = gn::mesh_meshpolygons2(1, cw);
  for (std::size_t f = 0; f < structured.tri.rows; ++f) EXPECT_LT(facearea2(structured, f), 0);
  testing::internal::CaptureStdout();
  const gn::PolygonMesh holed =
      gn::mesh_meshpolygons2(1, cw, {{{1.5, 2.5, 2.5, 1.5}, {1.5, 1.5, 2.5, 2.5}}});
  testing::internal::GetCapturedStdout();
  for (std::size_t f = 0; f < holed.tri.rows; ++f) EXPECT_GT(facearea2(holed, f), 0);
}

TEST(PolygonMesher, UnequalOppositeSidesTraceTheIterations) {
  testing::internal::CaptureStdout();
  // The sides of length 2 and 2.00001 differ by 1e-5, more than the 1e-6 allowed for a
  // parallelogram.
  const PlanPolygon p{{0, 3, 3, 0}, {0, 0, 2, 2.00001}};
  const gn::PolygonMesh m = gn::mesh_meshpolygons2(1, p);
  const std::string out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can only match at the start of the text.
  EXPECT_EQ(out.rfind("Meshing.Iteration 1\n", 0), 0u) << out;
  EXPECT_EQ(m.tabc.cols, 6u);
  gn::testing::expectcoversregion(m, p, {}, "quadrilateral");
}

TEST(PolygonMesher, NodesAreBoundaryThenInsideGridInGridOrder) {
  PlanPolygon pentagon;
  for (int k = 0; k < 5; ++k) {
    pentagon.x.push_back(5 * std::cos(2 * M_PI * k / 5 + 0.3));
    pentagon.y.push_back(5 * std::sin(2 * M_PI * k / 5 + 0.3));
  }
  testing::internal::CaptureStdout();
  const gn::PolygonMesh m = gn::mesh_meshpolygons2(0.8, pentagon);
  testing::internal::GetCapturedStdout();
  const PlanPolygon border = gn::mesh_meshpolygoncontours(0.8, pentagon);
  const std::size_t ne = border.size();
  ASSERT_GT(m.X.size(), ne);
  EXPECT_EQ(V(m.X.begin(), m.X.begin() + static_cast<long>(ne)), border.x);
  // Starts at the second inside node, because the first one follows a boundary node and has no
  // order to keep.
  for (std::size_t i = ne + 1; i < m.X.size(); ++i) {
    const bool ordered = m.X[i] > m.X[i - 1] || (m.X[i] == m.X[i - 1] && m.Y[i] > m.Y[i - 1]);
    EXPECT_TRUE(ordered) << "node " << i + 1;
  }
  gn::testing::expectcoversregion(m, pentagon, {}, "pentagon");
}

TEST(PolygonMesher, PolygonWithoutInsideGridPoints) {
  testing::internal::CaptureStdout();
  // Each side is shorter than 1 and stays whole. The only grid point is (0.1, 0.1), a corner of
  // the triangle, and the inward offset excludes it.
  const PlanPolygon tri{{0.1, 0.6, 0.2}, {0.1, 0.2, 0.5}};
  const gn::PolygonMesh m = gn::mesh_meshpolygons2(1, tri);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m.X.size(), 3u);
  EXPECT_EQ(m.tri.rows, 1u);
}

// The size is refused before a route is chosen. The last outline is a bow-tie with opposite sides
// of equal length (√5 and 1), so it passes the parallelogram test and reaches the grid, which
// throws.
TEST(PolygonMesher, RefusesAnElementSizeThatIsNotPositive) {
  for (double msize : {0.0, -0.5}) {
    try {
      gn::mesh_meshpolygons2(msize, {{0, 1, 1, 0}, {0, 0, 1, 1}});
      ADD_FAILURE() << msize;
    } catch (const rt::RuntimeError& e) {
      EXPECT_STREQ(e.what(), "element size must be a positive number");
    }
  }
  // The structured case passes the grid's errors through.
  EXPECT_THROW(gn::mesh_meshpolygons2(1, {{0, 2, 2, 0}, {0, 1, 0, 1}}), rt::RuntimeError);
}

}  // namespace
