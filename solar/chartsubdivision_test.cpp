/*
 * Checks the mesh, the equal-angle points and the hour label against hand-worked values and
 * against geometric properties. The mesh is tested first on exact small tables, then on node
 * counts, triangle areas and orientation for larger sizes. The spacing tests recompute the viewing
 * angles independently, and also cover the narrow-angle branch and a request for no points. The
 * label test runs one polyline through the sign combinations that select its end.
 */
#include "solar/chartsubdivision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/runtime/errors.hpp"

namespace {

TEST(TriangleSubdivision, SmallCases) {
  gn::TriangleSubdivision s = gn::maillestriangle(0);
  EXPECT_EQ(s.tri, rt::Matrix({{1, 2, 3}}));
  EXPECT_EQ(s.xi, (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(s.eta, (std::vector<double>{0, 0, 1}));

  // One inner point per side halves the edges: nodes 1 to 3 lie on eta = 0, 4 and 5 on eta = 0.5,
  // and 6 is the apex.
  s = gn::maillestriangle(1);
  EXPECT_EQ(s.xi, (std::vector<double>{0, 0.5, 1, 0, 0.5, 0}));
  EXPECT_EQ(s.eta, (std::vector<double>{0, 0, 0, 0.5, 0.5, 1}));
  EXPECT_EQ(s.tri, rt::Matrix({{1, 2, 4}, {2, 3, 5}, {2, 5, 4}, {4, 5, 6}}));
}

TEST(TriangleSubdivision, CountsAreaAndOrientation) {
  for (int nr : {2, 5, 10}) {
    const gn::TriangleSubdivision s = gn::maillestriangle(nr);
    const std::size_t n = nr + 1;
    ASSERT_EQ(s.xi.size(), (n + 1) * (n + 2) / 2) << nr;
    ASSERT_EQ(s.tri.rows, n * n) << nr;
    double area = 0;
    for (std::size_t t = 0; t < s.tri.rows; ++t) {
      const auto i = static_cast<std::size_t>(s.tri(t, 0)) - 1;
      const auto j = static_cast<std::size_t>(s.tri(t, 1)) - 1;
      const auto k = static_cast<std::size_t>(s.tri(t, 2)) - 1;
      // A node number of 0 would wrap to a huge index after the subtraction, so this one check
      // covers both ends of the range before the coordinates are read.
      ASSERT_LT(std::max({i, j, k}), s.xi.size());
      // Half the cross product of two edges: positive only for counter-clockwise corners, so the
      // comparison below tests size and orientation together.
      const double a = ((s.xi[j] - s.xi[i]) * (s.eta[k] - s.eta[i]) -
                        (s.xi[k] - s.xi[i]) * (s.eta[j] - s.eta[i])) /
                       2;
      EXPECT_NEAR(a, 0.5 / (n * n), 1e-12) << nr << " triangle " << t;  // counter-clockwise
      area += a;
    }
    EXPECT_NEAR(area, 0.5, 1e-12);
  }
  EXPECT_EQ(gn::maillestriangle(10).xi.size(), 78u);
  EXPECT_EQ(gn::maillestriangle(10).tri.rows, 121u);
}

TEST(EqualAngles, PointsSeenAtEqualSteps) {
  // The right angle at the origin is split into 30 degree steps. The first ray meets x + y = 1 at
  // x = 1 / (1 + tan 30) = 0.6340, and the second point mirrors it.
  const gn::SegmentPoints p = gn::repartitionangleconstant({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2);
  ASSERT_EQ(p.xr.size(), 2u);
  EXPECT_NEAR(p.xr[0], 0.6340, 1e-4);
  EXPECT_NEAR(p.yr[0], 0.3660, 1e-4);
  EXPECT_NEAR(p.xr[1], 0.3660, 1e-4);
  EXPECT_NEAR(p.yr[1], 0.6340, 1e-4);
  EXPECT_NEAR(p.zr[0], 0, 1e-15);

  // A skew segment in space: equal angular steps from the viewer.
  const gn::Point3 P1{2, -1, 0.5}, P2{1, 3, 2};
  const gn::SegmentPoints q = gn::repartitionangleconstant({0, 0, 0}, P1, P2, 4);
  ASSERT_EQ(q.xr.size(), 4u);
  auto angle = [](const gn::Point3& a, const gn::Point3& b) {
    const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::acos(d / std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                                   (b[0] * b[0] + b[1] * b[1] + b[2] * b[2])));
  };
  const double gamma = angle(P1, P2);
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(angle(P1, {q.xr[k], q.yr[k], q.zr[k]}), (k + 1) * gamma / 5, 1e-12) << k;
}

TEST(EqualAngles, NarrowSegmentsAreDividedEvenlyAndZeroPointsGiveNone) {
  // The segment is seen under about 0.05 / 100 = 0.0005 rad, below the 0.001 limit, so y rises in
  // even steps of 0.05 / 5 = 0.01.
  const gn::SegmentPoints p =
      gn::repartitionangleconstant({0, 0, 0}, {100, 0, 0}, {100.05, 0.05, 0}, 4);
  ASSERT_EQ(p.xr.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.yr[k], 0.01 * (k + 1), 1e-12);
  EXPECT_TRUE(gn::repartitionangleconstant({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0).xr.empty());
  // A segment seen edge-on from behind its end (cosine rounding to beyond 1) stays finite.
  const gn::SegmentPoints q = gn::repartitionangleconstant({0, 0, 0}, {1, 1, 1}, {3, 3, 3}, 2);
  // A NaN angle would fail the narrow-angle comparison and spread through the general formula into
  // these coordinates.
  for (double v : q.xr) EXPECT_TRUE(std::isfinite(v));
}

TEST(HourLabel, BeyondTheHorizonEnd) {
  // The first segment runs along x and the last along y, so the expected label shows which end was
  // chosen: 0.1 - 0.03 = 0.07 at the start, 0.4 + 0.03 = 0.43 at the finish.
  const std::vector<double> xm{0.1, 0.2, 0.2}, ym{0.0, 0.0, 0.4};
  struct Case {
    double R, alpha, sigma, x, y;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c :
       {Case{1, 45, -30, 0.2, 0.43},                               // morning arc, North: last point
        Case{1, 45, 30, 0.07, 0},                                  // afternoon: first point
        Case{1, -45, 30, 0.2, 0.43},                               // South, afternoon: last point
        Case{1, -45, 0, 0.07, 0}, Case{inf, 45, -30, 0.07, 0}}) {  // straight lines: first point
    const gn::ChartPoint p = gn::positiontexteheure(xm, ym, c.R, c.alpha, c.sigma);
    EXPECT_NEAR(p.x, c.x, 1e-12) << c.alpha << " " << c.sigma << " " << c.R;
    EXPECT_NEAR(p.y, c.y, 1e-12) << c.alpha << " " << c.sigma << " " << c.R;
  }
  // A single point gives no direction in which to push the label.
  EXPECT_THROW(gn::positiontexteheure({0.1}, {0.2}, 1, 45, 30), rt::RuntimeError);
}

}  // namespace
