/*
 * Checks the surface generators against facts known in advance: distances from the centre or the
 * axis, closing seams, values of the formulas at chosen points and small grids written out in
 * full. Exact comparison is used where a value must repeat or land on a bound, and a tolerance
 * near rounding error where trigonometry or exponentials come in. Each test builds its own grids,
 * so the tests share no state and may run in any order.
 */
#include "platform/graphics/generators.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/errors.hpp"

namespace {

TEST(Generators, SphereGridsLieOnTheUnitSphereAndClose) {
  // One facet is the smallest sphere accepted. An odd count has no row on the equator, so 3 and
  // 101 cover grids that 20 and 40 do not.
  for (std::size_t n : {1u, 3u, 20u, 40u, 101u}) {
    const hg::Grid s = hg::sphere(n);
    ASSERT_EQ(s.x.rows, n + 1);
    ASSERT_EQ(s.x.cols, n + 1);
    ASSERT_EQ(s.y.rows, n + 1);
    ASSERT_EQ(s.z.cols, n + 1);
    for (std::size_t i = 0; i < s.x.numel(); ++i)
      EXPECT_NEAR(std::hypot(s.x[i], s.y[i], s.z[i]), 1.0, 1e-14) << n << " " << i;
    for (std::size_t j = 0; j <= n; ++j) {
      // Poles are single points, south first; the seam repeats exactly.
      EXPECT_EQ(s.x(0, j), 0.0);
      EXPECT_EQ(s.y(n, j), 0.0);
      EXPECT_EQ(s.z(0, j), -1.0);
      EXPECT_EQ(s.z(n, j), 1.0);
      EXPECT_EQ(s.x(j, 0), s.x(j, n));
      EXPECT_EQ(s.y(j, 0), s.y(j, n));
    }
  }
}

TEST(Generators, SphereOfTwentyFacets) {
  const hg::Grid s = hg::sphere(20);
  EXPECT_EQ(s.z.rows, 21u);
  EXPECT_EQ(s.z.cols, 21u);
  // Row 11 is the equator, column 11 the meridian of azimuth 0, column 1 of azimuth -180.
  EXPECT_EQ(s.z(10, 4), 0.0);
  EXPECT_NEAR(s.x(10, 10), 1.0, 1e-15);
  EXPECT_NEAR(s.x(10, 0), -1.0, 1e-15);
  EXPECT_NEAR(s.y(10, 15), 1.0, 1e-15);  // azimuth +90
  // Row 15 lies at -90 + 180 * 15 / 20 = 45 degrees, and the height is the sine of that elevation.
  EXPECT_NEAR(s.z(15, 3), std::sin(M_PI / 4), 1e-15);
  EXPECT_THROW(hg::sphere(0), rt::RuntimeError);
}

TEST(Generators, CylinderRingsFollowTheProfile) {
  const hg::Grid c = hg::cylinder({2, 1, 0}, 4);
  ASSERT_EQ(c.x.rows, 3u);
  ASSERT_EQ(c.x.cols, 5u);
  const double heights[3] = {0, 0.5, 1}, radii[3] = {2, 1, 0};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 5; ++j) {
      EXPECT_EQ(c.z(i, j), heights[i]);
      EXPECT_NEAR(std::hypot(c.x(i, j), c.y(i, j)), radii[i], 1e-15);
    }
  EXPECT_NEAR(c.y(0, 1), 2.0, 1e-15);  // a quarter turn from +x towards +y
  EXPECT_EQ(c.x(1, 0), c.x(1, 4));
  EXPECT_EQ(c.y(1, 0), c.y(1, 4));

  const hg::Grid unit = hg::cylinder({1}, 180);  // one radius stands for two equal rings
  EXPECT_EQ(unit.z.rows, 2u);
  EXPECT_EQ(unit.z.cols, 181u);
  EXPECT_EQ(unit.z(1, 90), 1.0);
  EXPECT_EQ(hg::cylinder().x.cols, 21u);
  EXPECT_THROW(hg::cylinder({}, 4), rt::RuntimeError);
  EXPECT_THROW(hg::cylinder({1, 1}, 0), rt::RuntimeError);
}

TEST(Generators, Peaks) {
  EXPECT_NEAR(hg::peaks(0, 0), (3 - 1.0 / 3) * std::exp(-1.0), 1e-15);
  // At (1, -1) the term with the factor (1 - x)^2 is zero, which leaves the two terms written
  // here.
  EXPECT_NEAR(hg::peaks(1, -1), -10 * (0.2 - 1 + 1) * std::exp(-2.0) - std::exp(-5.0) / 3, 1e-15);
  const hg::Grid p = hg::peaks(49);
  ASSERT_EQ(p.z.rows, 49u);
  ASSERT_EQ(p.z.cols, 49u);
  EXPECT_EQ(p.x(0, 0), -3.0);
  EXPECT_EQ(p.y(48, 0), 3.0);
  EXPECT_EQ(p.x(0, 48), 3.0);
  // With 49 points the step is 6 / 48 = 0.125, so index 24 falls on -3 + 24 * 0.125 = 0 exactly.
  EXPECT_EQ(p.z(24, 24), hg::peaks(0, 0));
  EXPECT_EQ(p.z(10, 30), hg::peaks(p.x(10, 30), p.y(10, 30)));
}

TEST(Generators, SurfaceDataFromVectorsAndGrids) {
  const rt::Matrix z({{1, 2, 3}, {4, 5, 6}});
  const hg::SurfaceData a = hg::surf(z);
  EXPECT_EQ(a.x, rt::Matrix({{1, 2, 3}, {1, 2, 3}}));
  EXPECT_EQ(a.y, rt::Matrix({{1, 1, 1}, {2, 2, 2}}));
  EXPECT_EQ(a.z, z);
  EXPECT_EQ(a.c, z);

  // The direction of a vector does not matter: x comes as a column and y as a row, yet x still
  // varies along the columns of the result.
  const hg::SurfaceData b = hg::surf(rt::Matrix::column({10, 20, 30}), rt::Matrix::row({7, 8}), z);
  EXPECT_EQ(b.x, rt::Matrix({{10, 20, 30}, {10, 20, 30}}));
  EXPECT_EQ(b.y, rt::Matrix({{7, 7, 7}, {8, 8, 8}}));

  const rt::Matrix gx({{0, 1, 2}, {0, 1, 2}}), gy({{5, 5, 5}, {6, 6, 6}});
  const rt::Matrix texture(40, 30, 0.5);  // a picture may have any size
  const hg::SurfaceData c = hg::surf(gx, gy, z, texture);
  EXPECT_EQ(c.x, gx);
  EXPECT_EQ(c.y, gy);
  EXPECT_EQ(c.c, texture);

  // Two x values cannot serve three columns, and below, a 3 x 3 grid does not fit a 2 x 3 z.
  EXPECT_THROW(hg::surf(rt::Matrix::row({1, 2}), rt::Matrix::row({7, 8}), z), rt::RuntimeError);
  EXPECT_THROW(hg::surf(gx, rt::Matrix(3, 3), z), rt::RuntimeError);
}

}  // namespace
