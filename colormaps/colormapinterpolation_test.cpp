/*
 * Compares resampled colours with values worked out by hand, then tries the smallest sizes.
 */
#include "colormaps/colortables.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/errors.hpp"

namespace {

TEST(ColormapInterpolation, EvenlyAlongTheMap) {
  const rt::Matrix map({{0, 0, 0}, {1, 0.5, 0}, {1, 1, 1}});
  const rt::Matrix five = gn::colormapinterpolation(map, 5);
  ASSERT_EQ(five.rows, 5u);
  // The samples fall at map rows 0, 0.5, 1, 1.5 and 2, so the second and fourth are midpoints of
  // their neighbours.
  const double expected[5][3] = {{0, 0, 0}, {0.5, 0.25, 0}, {1, 0.5, 0}, {1, 0.75, 0.5}, {1, 1, 1}};
  for (std::size_t k = 0; k < 5; ++k)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(five(k, c), expected[k][c], 1e-12) << k;
}

TEST(ColormapInterpolation, DegenerateSizes) {
  EXPECT_THROW(gn::colormapinterpolation(rt::Matrix(0, 3), 4), rt::RuntimeError);
  EXPECT_THROW(gn::colormapinterpolation(rt::Matrix({{1, 0, 0}}), 0), rt::RuntimeError);
  // With a single row there is no second one to blend in, so even the last copy must equal it.
  const rt::Matrix one = gn::colormapinterpolation(rt::Matrix({{1, 0, 0}}), 3);
  ASSERT_EQ(one.rows, 3u);
  EXPECT_EQ(one(2, 0), 1);
  // A single colour comes from the first row, not the middle.
  EXPECT_EQ(gn::colormapinterpolation(rt::Matrix({{0, 0, 0}, {1, 1, 1}}), 1)(0, 0), 0);
}

}  // namespace
