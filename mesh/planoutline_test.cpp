#include "mesh/planoutline.hpp"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using rt::Matrix;

TEST(PlanOutline, HorizontalSquareGivesItsClosedHull) {
  // Vertex 5 is used by no face and still widens the hull.
  const Matrix v({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {2, 0.5, 1}});
  const gn::PlanOutline o = gn::frontieresxy(Matrix({{1, 2, 3}, {1, 3, 4}}), v);
  ASSERT_EQ(o.Xfr.size(), 6u);
  EXPECT_EQ(o.Xfr.front(), o.Xfr.back());
  EXPECT_EQ(o.Yfr.front(), o.Yfr.back());
  double twiceArea = 0;  // counter-clockwise: positive
  for (std::size_t k = 0; k + 1 < o.Xfr.size(); ++k)
    twiceArea += o.Xfr[k] * o.Yfr[k + 1] - o.Xfr[k + 1] * o.Yfr[k];
  EXPECT_DOUBLE_EQ(twiceArea / 2, 1.5);
}

TEST(PlanOutline, VerticalRectangleGivesAThinBandAlongItsLine) {
  const Matrix v({{10, 0, 0}, {20, 0, 0}, {20, 0, 3}, {10, 0, 3}});
  const gn::PlanOutline o = gn::frontieresxy(Matrix({{1, 2, 3}, {1, 3, 4}}), v);
  EXPECT_EQ(o.Xfr, (std::vector<double>{10, 20, 20, 10}));
  EXPECT_EQ(o.Yfr, (std::vector<double>{0.125, 0.125, -0.125, -0.125}));
}

TEST(PlanOutline, PlanPointsAllAtOneDistanceStillGiveTheBand) {
  // (3,4) and (4,3) lie at the same distance from the origin: the nearest and the farthest
  // point coincide, the other point of the tie sets the direction.
  const Matrix v({{3, 4, 0}, {4, 3, 0}, {4, 3, 2}});
  const gn::PlanOutline o = gn::frontieresxy(Matrix({{1, 2, 3}}), v);
  ASSERT_EQ(o.Xfr.size(), 4u);
  for (double x : o.Xfr) EXPECT_TRUE(std::isfinite(x));
  const double L = std::sqrt(2.0), H = L / 80;
  EXPECT_NEAR(std::hypot(o.Xfr[1] - o.Xfr[0], o.Yfr[1] - o.Yfr[0]), L, 1e-12);
  EXPECT_NEAR(std::hypot(o.Xfr[2] - o.Xfr[1], o.Yfr[2] - o.Yfr[1]), 2 * H, 1e-12);
}

TEST(PlanOutline, ThinButNotFlatTakesTheHull) {
  // Plan area 2e-5, just above 1e-6 x the diagonal (about 1e-5): the hull, however thin.
  const Matrix v({{0, 0, 0}, {10, 0, 0}, {10, 2e-6, 0}, {0, 2e-6, 0}});
  const gn::PlanOutline o = gn::frontieresxy(Matrix({{1, 2, 3}, {1, 3, 4}}), v);
  EXPECT_EQ(o.Xfr.size(), 5u);
}

}  // namespace
