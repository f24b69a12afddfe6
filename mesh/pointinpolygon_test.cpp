/*
 * Compares the banded and the single-point location with the platform's inpolygon on a star and a
 * notched outline, using random points as well as points placed on vertices, side midpoints and a
 * half-unit grid.
 */
#include "mesh/pointinpolygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/runtime/num.hpp"

namespace {

// The indexed location must say exactly what the platform's inpolygon says.
TEST(PointInPolygon, AgreesWithThePlatformTest) {
  gn::PlanPolygon star;
  for (int k = 0; k < 40; ++k) {
    // Radii alternate between 5 and 3, so a ray can cross many sides.
    const double t = 2 * M_PI * k / 40, r = k % 2 ? 3 : 5;
    star.x.push_back(r * std::cos(t));
    star.y.push_back(r * std::sin(t));
  }
  const gn::PlanPolygon notch{{0, 4, 4, 2, 2, 0}, {0, 0, 1, 1, 3, 3}};
  for (const gn::PlanPolygon& p : {star, notch}) {
    std::vector<double> x, y;
    rt::rand_seed(7);
    for (int i = 0; i < 4000; ++i)
      x.push_back(12 * rt::rand() - 6), y.push_back(12 * rt::rand() - 6);
    // Vertices, side midpoints and grid points that hit sides exactly.
    for (std::size_t i = 0; i < p.size(); ++i) {
      const std::size_t j = (i + 1) % p.size();
      x.push_back(p.x[i]), y.push_back(p.y[i]);
      x.push_back((p.x[i] + p.x[j]) / 2), y.push_back((p.y[i] + p.y[j]) / 2);
    }
    for (int i = -12; i <= 12; ++i)
      for (int j = -12; j <= 12; ++j) x.push_back(i / 2.0), y.push_back(j / 2.0);
    const rt::num::InPolygon ref = rt::inpolygon_on(x, y, p.x, p.y);
    const std::vector<signed char> loc = gn::locatepoints(x, y, p);
    int on = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The boundary flag is read first, so the result does not depend on whether the reference
      // also counts boundary points as in.
      const signed char want = ref.on[i] ? gn::kOnBoundary : ref.in[i] ? gn::kInside : gn::kOutside;
      ASSERT_EQ(loc[i], want) << x[i] << ", " << y[i];
      EXPECT_EQ(gn::locatepoint(x[i], y[i], p), want);
      on += ref.on[i];
    }
    // Each side contributes a vertex and a midpoint, so at least 80 points of the star must be on
    // its boundary.
    EXPECT_GT(on, 2 * static_cast<int>(p.size()) - 1);
  }
}

}  // namespace
