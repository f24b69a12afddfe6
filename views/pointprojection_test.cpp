// The three point laws of the sky chart: radii at given elevations, the horizon and the
// zenith.
#include "views/pointprojection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Law = gn::ProjectedPoints (*)(const std::vector<double>&, const std::vector<double>&,
                                    const std::vector<double>&, double, double, double);

double radius(Law law, double elevation_deg) {
  const double e = elevation_deg * std::numbers::pi / 180;
  // A point 10 m away along the plan direction (3, 4)/5, seen from (1, 2, 1.5).
  const gn::ProjectedPoints p =
      law({1 + 6 * std::cos(e)}, {2 + 8 * std::cos(e)}, {1.5 + 10 * std::sin(e)}, 1, 2, 1.5);
  if (elevation_deg >= 0) {
    EXPECT_NEAR(p.zp[0], 10, 1e-12);
  }
  EXPECT_NEAR(p.xp[0] * 4, p.yp[0] * 3, 1e-12);  // the plan direction is kept
  return std::hypot(p.xp[0], p.yp[0]);
}

TEST(PointProjection, RadiiAtGivenElevations) {
  struct Case {
    const char* name;
    Law law;
    double at45, at30, at0;
  };
  for (const Case& c : {Case{"stereo", gn::stereo, 0.41421356, 0.57735027, 1},
                        Case{"equiv", gn::equiv, 0.5411961, 0.70710678, 1},
                        Case{"ortho", gn::ortho, 0.70710678, 0.86602540, 1}}) {
    EXPECT_NEAR(radius(c.law, 45), c.at45, 1e-7) << c.name;
    EXPECT_NEAR(radius(c.law, 30), c.at30, 1e-7) << c.name;
    // Level with the observer or below: on the horizon circle.
    EXPECT_NEAR(radius(c.law, 0), c.at0, 1e-12) << c.name;
    EXPECT_NEAR(radius(c.law, -20), 1, 1e-12) << c.name;
  }
  // The equal-area horizon is exactly sqrt(2) sin(45°).
  EXPECT_DOUBLE_EQ(gn::equiv({5}, {0}, {0}, 0, 0, 0).xp[0], 1);
}

TEST(PointProjection, ZenithAndObserverLandAtTheCentre) {
  for (Law law : {Law(gn::stereo), Law(gn::equiv), Law(gn::ortho)}) {
    const gn::ProjectedPoints p = law({2, 2}, {3, 3}, {9, 1}, 2, 3, 1);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(p.xp[i], 0, 1e-9);
      EXPECT_NEAR(p.yp[i], 0, 1e-9);
    }
    EXPECT_EQ(p.zp[1], 1e-6);
  }
}

}  // namespace
