/*
 * Checks side lengths, offset and resampling on small polygons whose results can be worked out by
 * hand. The offset cases sit in one table that covers both directions, both turnings, the cut
 * distance and degenerate vertices.
 */
#include "mesh/polygonoffset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/runtime/errors.hpp"

namespace {

using V = std::vector<double>;

// The size assertion leaves this helper early, so the loop never indexes past the shorter list;
// the calling test still goes on.
void expectpoints(const gn::PlanPolygon& p, const V& x, const V& y) {
  ASSERT_EQ(p.x.size(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_NEAR(p.x[i], x[i], 1e-12) << "vertex " << i + 1;
    EXPECT_NEAR(p.y[i], y[i], 1e-12) << "vertex " << i + 1;
  }
}

TEST(PolygonOffset, PerimeterOfATriangle) {
  // The third side, of length 5, is the closing one from the last vertex back to the first.
  const gn::PolygonSides s = gn::polygonperimeter({0, 3, 3}, {0, 0, 4});
  EXPECT_EQ(s.Lcot, (V{3, 4, 5}));
  EXPECT_EQ(s.Lmin, 3);
  EXPECT_EQ(s.L, 12);
}

TEST(PolygonOffset, ShrinkMovesLeftOfTravelByTheCutDistance) {
  const V sx{0, 1, 1, 0}, sy{0, 0, 1, 1};
  // r is the distance asked for and used the one reported after the cut; x, y are the input
  // vertices and ex, ey the expected ones.
  struct Case {
    const char* what;
    double r;
    V x, y;
    double used;
    V ex, ey;
  };
  const Case cases[] = {
      {"inwards", 0.1, sx, sy, 0.1, {0.1, 0.9, 0.9, 0.1}, {0.1, 0.1, 0.9, 0.9}},
      {"outwards", -0.1, sx, sy, -0.1, {-0.1, 1.1, 1.1, -0.1}, {-0.1, -0.1, 1.1, 1.1}},
      {"clockwise goes the other way",
       0.1,
       {0, 0, 1, 1},
       {0, 1, 1, 0},
       0.1,
       {-0.1, -0.1, 1.1, 1.1},
       {-0.1, 1.1, 1.1, -0.1}},
      {"cut to a third of the shortest side",
       1,
       sx,
       sy,
       1.0 / 3,
       {1.0 / 3, 2.0 / 3, 2.0 / 3, 1.0 / 3},
       {1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3}},
      {"straight vertex moves twice as far",
       0.1,
       {0, 1, 2, 2, 0},
       {0, 0, 0, 1, 1},
       0.1,
       {0.1, 1, 1.9, 1.9, 0.1},
       {0.1, 0.2, 0.1, 0.9, 0.9}},
      {"zero leaves it", 0, sx, sy, 0, sx, sy},
      {"coincident vertices give distance 0",
       0.1,
       {0, 1, 1, 1, 0},
       {0, 0, 0, 1, 1},
       0,
       {0, 1, 1, 1, 0},
       {0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const gn::OffsetPolygon o = gn::shrinkpolygon(c.r, c.x, c.y);
    EXPECT_NEAR(o.r, c.used, 1e-15);
    expectpoints(o.poly, c.ex, c.ey);
  }
}

TEST(PolygonOffset, BoundaryPointsEveryElementSize) {
  const V x{0, 10, 10, 0}, y{0, 0, 4, 4};
  // One point per unit of length: 10 + 4 + 10 + 4.
  EXPECT_EQ(gn::mesh_meshpolygoncontours(1, x, y).x.size(), 28u);
  const gn::PlanPolygon p = gn::mesh_meshpolygoncontours(3, x, y);
  // At size 3 the sides get 4, 2, 4 and 2 pieces. Point 4 is therefore the corner (10, 0), and
  // point 5 the middle of the side of length 4.
  ASSERT_EQ(p.x.size(), 12u);
  EXPECT_EQ(V(p.x.begin(), p.x.begin() + 4), (V{0, 2.5, 5, 7.5}));
  EXPECT_EQ(V(p.y.begin(), p.y.begin() + 4), (V{0, 0, 0, 0}));
  EXPECT_EQ(p.x[4], 10);
  EXPECT_EQ(p.y[5], 2);
  // A repeated vertex loses its first copy.
  const gn::PlanPolygon r = gn::mesh_meshpolygoncontours(10, {0, 1, 1, 0}, {0, 0, 0, 1});
  expectpoints(r, {0, 1, 0}, {0, 0, 1});
}

// NaN is included because it compares false with everything and would slip past a plain msize <= 0
// test.
TEST(PolygonOffset, ElementSizeMustBePositive) {
  for (double msize : {0.0, -1.0, std::nan("")})
    EXPECT_THROW(gn::mesh_meshpolygoncontours(msize, {0, 1, 1}, {0, 0, 1}), rt::RuntimeError)
        << msize;
}

}  // namespace
