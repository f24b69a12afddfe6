/*
 * Checks prisms built from plan polygons, and the loop walk that supplies their walls. Sizes and
 * tables are compared for a triangle and a rectangle in both turning directions, and the L shape
 * adds a reflex corner. A shared helper tests the face directions geometrically, so the cases need
 * not fix which diagonals the mesher picks. The walk is also fed hand-written edge tables.
 */
#include "mesh/prism.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using V = std::vector<double>;

// Every roof normal points up and every wall normal is horizontal and points away from the
// polygon: the point just behind a wall face is inside the outline.
void expectoutward(const gn::PrismMesh& m, const rt::Matrix& P, const std::string& what) {
  SCOPED_TRACE(what);
  for (std::size_t f = 0; f < m.tri.rows; ++f) {
    if (static_cast<int>(f) < m.ntop) {
      EXPECT_NEAR(m.vnor(f, 2), 1, 1e-12) << "roof face " << f + 1;
      continue;
    }
    EXPECT_NEAR(m.vnor(f, 2), 0, 1e-12);
    double fx = 0, fy = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const auto v = static_cast<std::size_t>(m.tri(f, k)) - 1;
      fx += m.X[v] / 3, fy += m.Y[v] / 3;
    }
    // The probe starts at the face's centroid in the plan and steps 1e-3 against the normal. It
    // lands inside the outline only if the normal points outward.
    const double probe_x = fx - 1e-3 * m.vnor(f, 0), probe_y = fy - 1e-3 * m.vnor(f, 1);
    bool inside = false;
    // Even-odd test: each outline side crossed by a ray from the probe towards +x flips the flag.
    // A horizontal side never passes the first comparison, so the division by the height
    // difference cannot meet a zero.
    for (std::size_t i = 0, j = P.rows - 1; i < P.rows; j = i++)
      if ((P(i, 1) > probe_y) != (P(j, 1) > probe_y) &&
          probe_x < P(i, 0) + (probe_y - P(i, 1)) * (P(j, 0) - P(i, 0)) / (P(j, 1) - P(i, 1)))
        inside = !inside;
    EXPECT_TRUE(inside) << "wall face " << f + 1 << " faces inward";
  }
}

// One roof face and two faces for each of the three walls make 7. The second outline is the first
// one turned clockwise, and the same tables are expected from it.
TEST(Prism, TriangularPrism) {
  for (const rt::Matrix& P :
       {rt::Matrix({{0, 0}, {3, 0}, {0, 2}}), rt::Matrix({{0, 0}, {0, 2}, {3, 0}})}) {
    const gn::PrismMesh m = gn::meshprism(P, 1, 2);
    EXPECT_EQ(m.X.size(), 6u);
    EXPECT_EQ(m.tri.rows, 7u);
    EXPECT_EQ(m.ntop, 1);
    // The roof lies at 1 + 2 = 3 and the lower copies at the base altitude 1.
    EXPECT_EQ(m.Z, (V{3, 3, 3, 1, 1, 1}));
    // From 1 the walk takes row 1-2, then 2-3. No free row starts with 3, so row 1-3 is found
    // through its second column and closes the loop at 1.
    EXPECT_EQ(gn::frontieres(rt::Matrix({{1, 2, 1, 0}, {1, 3, 1, 0}, {2, 3, 1, 0}})),
              (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(m.tabc, rt::Matrix({{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 5}, {3, 6}}));
    expectoutward(m, P, "triangle");
  }
}

// Two roof faces and 4 * 2 wall faces make 10; four outline edges and four vertical ones make 8.
TEST(Prism, RectangularPrismEitherWayRound) {
  const rt::Matrix ccw({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
  const rt::Matrix cw({{0, 0}, {0, 2}, {4, 2}, {4, 0}});
  for (const rt::Matrix& P : {ccw, cw}) {
    const gn::PrismMesh m = gn::meshprism(P, 0, 3);
    EXPECT_EQ(m.X.size(), 8u);
    EXPECT_EQ(m.ntop, 2);
    EXPECT_EQ(m.tri.rows, 10u);
    EXPECT_EQ(m.tabc.rows, 8u);
    EXPECT_EQ(m.Xf.rows, 2u);
    EXPECT_EQ(m.Xf.cols, 8u);
    for (std::size_t j = 0; j < 8; ++j) {
      const auto a = static_cast<std::size_t>(m.tabc(j, 0)) - 1;
      EXPECT_EQ(m.Zf(0, j), m.Z[a]);
      EXPECT_EQ(m.Xf(0, j), m.X[a]);
    }
    // Vertical edges: each top point with its copy below.
    for (std::size_t j = 4; j < 8; ++j) EXPECT_EQ(m.tabc(j, 1), m.tabc(j, 0) + 4);
    expectoutward(m, P, P == ccw ? "counter-clockwise" : "clockwise");
  }
}

TEST(Prism, LShapedPrismFollowsTheInnerCorner) {
  const rt::Matrix P({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}});
  const gn::PrismMesh m = gn::meshprism(P, 0, 1);
  // Six outline sides give 12 wall faces. The roof count is left open.
  EXPECT_EQ(m.tri.rows, static_cast<std::size_t>(m.ntop) + 12);
  double roof = 0;
  for (int f = 0; f < m.ntop; ++f) {
    const auto v = [&](std::size_t k) { return static_cast<std::size_t>(m.tri(f, k)) - 1; };
    // The areas are signed, so a roof face turned downward would lower the sum below the L's 12 +
    // 6 = 18.
    roof += ((m.X[v(1)] - m.X[v(0)]) * (m.Y[v(2)] - m.Y[v(0)]) -
             (m.X[v(2)] - m.X[v(0)]) * (m.Y[v(1)] - m.Y[v(0)])) /
            2;
  }
  EXPECT_NEAR(roof, 6 * 2 + 2 * 3, 1e-12);
  expectoutward(m, P, "L");
}

TEST(Prism, WalkOfSeveralLoops) {
  // Two separate triangles: two loops, separated by -1.
  const rt::Matrix t({{1, 2, 1, 0},
                      {2, 3, 1, 0},
                      {1, 3, 1, 0},
                      {4, 5, 2, 0},
                      {5, 6, 2, 0},
                      {4, 6, 2, 0},
                      {1, 4, 1, 2}});
  // Row 1-4 has a second face, so it is no free edge and must not join the two loops.
  EXPECT_EQ(gn::frontieres(t), (std::vector<int>{1, 2, 3, 1, -1, 4, 5, 6, 4}));
}

}  // namespace
