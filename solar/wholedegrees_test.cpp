/*
 * Checks whole-degree rounding against tables of angles and expected values, testing the sign bit
 * apart from the value, since -0 == 0 would let a negative zero pass.
 */
#include "solar/wholedegrees.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What a read-out prints: the value and its sign (a negative zero prints "-0").
struct Case {
  double degrees, whole;
};

TEST(WholeDegrees, ABearingReadsFrom0To359) {
  // -0.5 rounds away from zero to -1 and wraps to 359, while 719.7 rounds to 720 and wraps to 0.
  for (const Case& c : {Case{359.4, 359},
                        {359.5, 0},
                        {359.6, 0},
                        {360, 0},
                        {360.4, 0},
                        {-0.4, 0},
                        {-0.0, 0},
                        {-0.5, 359},
                        {0.4, 0},
                        {0.5, 1},
                        {180.5, 181},
                        {-90, 270},
                        {719.7, 0}}) {
    const double b = gn::wholebearing(c.degrees);
    EXPECT_EQ(b, c.whole) << c.degrees;
    EXPECT_FALSE(std::signbit(b)) << c.degrees;
  }
  // NaN must come through rounding and wrapping as NaN.
  EXPECT_TRUE(std::isnan(gn::wholebearing(NAN)));
}

TEST(WholeDegrees, AnAltitudeHasNoNegativeZero) {
  for (const Case& c : {Case{-0.4, 0},
                        {-0.1, 0},
                        {-0.0, 0},
                        {-1e-9, 0},
                        {0, 0},
                        {0.4, 0},
                        {-0.5, -1},
                        {-0.6, -1},
                        {89.6, 90},
                        {-89.6, -90}}) {
    const double a = gn::wholealtitude(c.degrees);
    EXPECT_EQ(a, c.whole) << c.degrees;
    // -0.5 reads -1 and keeps its sign; -0.4 reads 0 and must lose it.
    EXPECT_EQ(std::signbit(a), c.whole < 0) << c.degrees;
  }
}

}  // namespace
