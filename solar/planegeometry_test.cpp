/*
 * Checks the arc sampling and the three intersection solvers against values worked out by hand,
 * along with degenerate input. Most PointsOnCircle cases go through the list overload, so they
 * also exercise the choice of form by argument count. Where solutions are expected, their number
 * is asserted before indexing, because a miss leaves the vectors empty and a failed ASSERT ends
 * the test there.
 */
#include "solar/planegeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PointsOnCircle, CountsAndEnds) {
  struct Case {
    std::vector<double> args;
    std::size_t count;
    double firstAlpha, lastAlpha;
  };
  // The last case spans 60 degrees, 1.0472 along the arc: ceil(104.72) = 105 steps, so 106 points.
  const Case cases[] = {
      {{0, 0, 1, 0.01}, 630, 0, 360},    // ceil(2 pi / 0.01) = 629 steps
      {{0, 0, 1}, 361, 0, 360},          // one degree of arc
      {{0, 0, 1, 0.5}, 361, 0, 360},     // a spacing above R/10 becomes one degree
      {{0, 0, 1, 1e-9}, 10001, 0, 360},  // at most 10000 steps
      {{2, 3, 2, 90, 180}, 91, 90, 180}, {{0, 0, 1, -30, 30, 0.01}, 106, -30, 30},
  };
  for (const Case& c : cases) {
    const gn::CirclePoints p = gn::pointssurcercle(c.args);
    // The sizes need fatal checks, since front() and back() below are undefined on an empty
    // vector.
    ASSERT_EQ(p.xx.size(), c.count) << c.args.size();
    ASSERT_EQ(p.yy.size(), c.count);
    ASSERT_EQ(p.alpha.size(), c.count);
    EXPECT_NEAR(p.alpha.front(), c.firstAlpha, 1e-12);
    EXPECT_NEAR(p.alpha.back(), c.lastAlpha, 1e-12);
  }
}

TEST(PointsOnCircle, PointsLieOnTheCircleAndTheWholeCircleCloses) {
  const gn::CirclePoints p = gn::pointssurcercle(0, 0, 1, 0.01);
  EXPECT_NEAR(p.xx.front(), 1, 1e-15);
  EXPECT_NEAR(p.yy.front(), 0, 1e-15);
  EXPECT_NEAR(p.xx.back(), 1, 1e-15);
  // Near 360 degrees the cosine is flat, but the sine passes the angle's rounding straight on, so
  // y gets the wider tolerance.
  EXPECT_NEAR(p.yy.back(), 0, 1e-12);
  const gn::CirclePoints q = gn::pointssurcercle(2, 3, 2, 90, 180);
  for (std::size_t i = 0; i < q.xx.size(); ++i)
    EXPECT_NEAR(std::hypot(q.xx[i] - 2, q.yy[i] - 3), 2, 1e-12);
  EXPECT_NEAR(q.xx[0], 2, 1e-12);
  EXPECT_NEAR(q.yy[0], 5, 1e-12);
  EXPECT_NEAR(q.xx.back(), 0, 1e-12);
}

// Zero-length and reversed arcs give a step count of zero or less; a NaN radius or angle, and a
// zero radius through 0 / 0, give a NaN count. Both kinds fail the same test in arc_points.
TEST(PointsOnCircle, DegenerateArcsGiveNoPoints) {
  for (const std::vector<double>& args : {std::vector<double>{0, 0, 1, 45, 45},
                                          {0, 0, 1, 90, 10},
                                          {0, 0, kNaN},
                                          {0, 0, kNaN, 0, 90, 0.01},
                                          {0, 0, 0},
                                          {0, 0, 1, 0, kNaN}}) {
    const gn::CirclePoints p = gn::pointssurcercle(args);
    EXPECT_TRUE(p.xx.empty() && p.yy.empty() && p.alpha.empty()) << args[2] << " " << args.size();
  }
}

TEST(PointsOnCircle, WrongArgumentCountWarnsAndGivesNothing) {
  for (const std::vector<double>& args :
       {std::vector<double>{0, 0}, {0, 0, 1, 0, 90, 0.01, 5}, {}}) {
    // GoogleTest holds one stderr capture at a time, so each pass must read it back before the
    // next one starts.
    testing::internal::CaptureStderr();
    const gn::CirclePoints p = gn::pointssurcercle(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " Mauvais nombre d'arguments ...\n");
    EXPECT_TRUE(p.xx.empty());
  }
}

TEST(CircleCircle, Examples) {
  // Touching circles: one point.
  gn::CircleCircleIntersection r = gn::intersection2cercles(0, 0, 1, 2, 0, 1);
  ASSERT_EQ(r.xi.size(), 1u);
  EXPECT_NEAR(r.xi[0], 1, 1e-12);
  EXPECT_NEAR(r.yi[0], 0, 1e-12);
  EXPECT_NEAR(r.alpha[0], 0, 1e-12);
  EXPECT_NEAR(r.beta[0], kPi, 1e-12);

  // Two points, the one on the right of centre 1 -> centre 2 first.
  r = gn::intersection2cercles(0, 0, 1, 1, 0, 1);
  ASSERT_EQ(r.xi.size(), 2u);
  EXPECT_NEAR(r.xi[0], 0.5, 1e-12);
  EXPECT_NEAR(r.yi[0], -std::sqrt(3) / 2, 1e-12);
  EXPECT_NEAR(r.xi[1], 0.5, 1e-12);
  EXPECT_NEAR(r.yi[1], std::sqrt(3) / 2, 1e-12);
  // Seen from (0, 0) the lower point stands at 300 degrees, and from (1, 0) at 240; the upper one
  // stands at 60 and 120.
  EXPECT_NEAR(r.alpha[0], 5 * kPi / 3, 1e-12);
  EXPECT_NEAR(r.alpha[1], kPi / 3, 1e-12);
  EXPECT_NEAR(r.beta[0], 4 * kPi / 3, 1e-12);
  EXPECT_NEAR(r.beta[1], 2 * kPi / 3, 1e-12);
}

// The first two cases stop at the distance between centres. In the others the chord's foot falls
// outside the first circle of radius 1: at -11.5 inside the radius 5 circle, at 1.5 for the
// circles 3 apart.
TEST(CircleCircle, NoIntersection) {
  struct Case {
    double x1, y1, R1, x2, y2, R2;
  };
  for (const Case& c : {Case{0, 0, 1, 5e-7, 0, 3},  // concentric within 1e-6
                        Case{0, 0, 1, 0, 0, 1},     // identical
                        Case{0, 0, 1, 1, 0, 5},     // one inside the other
                        Case{0, 0, 1, 3, 0, 1}}) {  // apart
    const gn::CircleCircleIntersection r =
        gn::intersection2cercles(c.x1, c.y1, c.R1, c.x2, c.y2, c.R2);
    EXPECT_TRUE(r.xi.empty() && r.yi.empty() && r.alpha.empty() && r.beta.empty()) << c.x2;
  }
}

TEST(LineLine, CrossingParallelAndOutsideTheSegments) {
  gn::LineLineIntersection r = gn::intersection2segments(0, 0, 1, 0, 0.5, -1, 0.5, 1);
  ASSERT_EQ(r.xi.size(), 1u);
  EXPECT_DOUBLE_EQ(r.xi[0], 0.5);
  EXPECT_DOUBLE_EQ(r.yi[0], 0);
  EXPECT_DOUBLE_EQ(r.t[0], 0.5);
  EXPECT_DOUBLE_EQ(r.u[0], 0.5);

  EXPECT_TRUE(gn::intersection2segments(0, 0, 1, 0, 0, 1, 1, 1).xi.empty());
  // An infinite end makes the cross product infinite, which the solver answers like parallel
  // lines.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(gn::intersection2segments(0, 0, inf, 1, 0, 1, 1, 0).xi.empty());

  // Whole lines: the crossing beyond both segments is still returned.
  r = gn::intersection2segments(0, 0, 1, 0, 3, 1, 3, 2);
  ASSERT_EQ(r.xi.size(), 1u);
  EXPECT_DOUBLE_EQ(r.xi[0], 3);
  // The crossing is three lengths along the first line and one length before (3, 1) on the second.
  EXPECT_DOUBLE_EQ(r.t[0], 3);
  EXPECT_DOUBLE_EQ(r.u[0], -1);
}

TEST(LineCircle, SecantTangentMissAndDegenerateLine) {
  gn::LineCircleIntersection r = gn::intersectiondroitecercle(-1, 0, 1, 0, 0, 0, 1);
  ASSERT_EQ(r.tdr.size(), 2u);
  EXPECT_NEAR(r.tdr[0], 0, 1e-15);
  EXPECT_NEAR(r.tdr[1], 1, 1e-15);
  EXPECT_NEAR(r.xi[0], -1, 1e-15);
  EXPECT_NEAR(r.xi[1], 1, 1e-15);
  EXPECT_NEAR(r.beta[0], kPi, 1e-12);
  EXPECT_NEAR(r.beta[1], 0, 1e-12);

  // The line's distance from the centre equals the radius, so the half chord is 0 and both
  // parameters merge into 0.5.
  r = gn::intersectiondroitecercle(-1, 1, 1, 1, 0, 0, 1);
  ASSERT_EQ(r.tdr.size(), 1u);
  EXPECT_NEAR(r.tdr[0], 0.5, 1e-15);
  EXPECT_NEAR(r.xi[0], 0, 1e-15);
  EXPECT_NEAR(r.yi[0], 1, 1e-15);
  EXPECT_NEAR(r.beta[0], kPi / 2, 1e-12);

  EXPECT_TRUE(gn::intersectiondroitecercle(-1, 1.5, 1, 1.5, 0, 0, 1).xi.empty());
  EXPECT_TRUE(gn::intersectiondroitecercle(2, 2, 2, 2, 0, 0, 5).xi.empty());
}

TEST(LineCircle, AnglesFlipOnlyWellBelowTheCentre) {
  // A point a hair below the centre's level keeps its upper-half angle (dy > -1e-6)...
  gn::LineCircleIntersection r = gn::intersectiondroitecercle(-2, -1e-9, 2, -1e-9, 0, 0, 1);
  ASSERT_EQ(r.beta.size(), 2u);
  // acos is steep at +-1, where a rounding of 1e-16 grows to about 1e-8 in the angle, hence the
  // wide tolerance.
  EXPECT_NEAR(r.beta[0], kPi, 1e-6);
  EXPECT_NEAR(r.beta[1], 0, 1e-6);
  // ... where the circle-circle rule already flips at dy < 0.
  const gn::CircleCircleIntersection c = gn::intersection2cercles(0, 0, 1, 0, -2, 1);
  ASSERT_EQ(c.alpha.size(), 1u);
  EXPECT_NEAR(c.alpha[0], 3 * kPi / 2, 1e-9);
  // A line far below gives angles in the lower half.
  r = gn::intersectiondroitecercle(-2, -0.5, 2, -0.5, 0, 0, 1);
  ASSERT_EQ(r.beta.size(), 2u);
  // acos gives 150 and 30 degrees for x = -0.866 and 0.866; mirrored, they become 210 and 330.
  EXPECT_NEAR(r.beta[0], 2 * kPi - 5 * kPi / 6, 1e-12);
  EXPECT_NEAR(r.beta[1], 2 * kPi - kPi / 6, 1e-12);
}

}  // namespace
