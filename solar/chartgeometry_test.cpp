/*
 * These tests check the sun chart's geometry against hand-computable values and against itself.
 * Parallels are tested first, then the mapping from declination and hour angle to a chart point
 * and its inverse, then the angles, the circle through three points and the yearly sun region.
 * Points from the forward mapping are fed to the inverse, and the region test uses both to judge
 * the outline, so an error in either mapping can show up in several tests.
 */
#include "solar/chartgeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/runtime/num.hpp"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(StereoParallel, CircleArcOfTheSummerSolsticeAt45) {
  const gn::ParallelImage p = gn::stereoparallele(23.5, 45);
  // yc = cos 45 / (sin 45 + sin 23.5) = 0.7071 / 1.1058, and Rc has cos 23.5 = 0.9171 above the
  // same sum.
  EXPECT_NEAR(p.yc, 0.6394, 1e-4);
  EXPECT_NEAR(p.Rc, 0.8293, 1e-4);
  ASSERT_TRUE(p.beta1 && p.beta2);
  // The arc is symmetric about the y axis: beta1 = -pi + 0.0912 when beta2 = -0.0912.
  EXPECT_NEAR(*p.beta1, -3.0504, 1e-4);
  EXPECT_NEAR(*p.beta2, -0.0912, 1e-4);
  // The arc ends lie on the horizon, its middle is the noon point.
  for (double b : {*p.beta1, *p.beta2})
    EXPECT_NEAR(std::hypot(p.Rc * std::cos(b), p.yc + p.Rc * std::sin(b)), 1, 1e-12);
  EXPECT_NEAR(p.Rc * std::cos(*p.beta2), 0.826, 1e-3);
  EXPECT_NEAR(p.yc + p.Rc * std::sin(*p.beta2), 0.564, 1e-3);
  // The middle angle is -pi/2, so noon lies at yc - Rc = 0.6394 - 0.8293.
  EXPECT_NEAR(p.yc + p.Rc * std::sin((*p.beta1 + *p.beta2) / 2), -0.190, 1e-3);
}

TEST(StereoParallel, StraightWholeAndHiddenPaths) {
  struct Case {
    double tau, alpha;
    bool straight;
    int arc;  // 0 none, 1 partial, 2 whole
  };
  // A parallel is straight when sin(tau) + sin(alpha) = 0. For tau = -60 at latitude 60 the line
  // is y = -tan 60 = -1.73, wholly outside the unit circle, so it has no arc. At the pole the
  // equinox path is the horizon itself and counts as whole.
  for (const Case& c : {Case{0, 0, true, 1}, Case{23.5, 70, false, 2}, Case{-23.5, 70, false, 0},
                        Case{0, 90, false, 2}, Case{-60, 60, true, 0}}) {
    const gn::ParallelImage p = gn::stereoparallele(c.tau, c.alpha);
    EXPECT_EQ(std::isinf(p.Rc), c.straight) << c.tau << " " << c.alpha;
    if (c.arc == 0) {
      EXPECT_FALSE(p.beta1) << c.tau << " " << c.alpha;
      EXPECT_FALSE(p.beta2);
    } else if (c.arc == 2) {
      ASSERT_TRUE(p.beta1 && p.beta2);
      EXPECT_EQ(*p.beta1, 0);
      EXPECT_EQ(*p.beta2, 2 * kPi);
    }
  }
  // The equinox path at the equator is the East-West diameter.
  const gn::ParallelImage e = gn::stereoparallele(0, 0);
  EXPECT_NEAR(e.yc, 0, 1e-15);
  ASSERT_TRUE(e.beta1);
  // For a straight path beta1 is a length, the half chord sqrt(1 - yc^2), and not an angle.
  EXPECT_NEAR(*e.beta1, 1, 1e-15);
  EXPECT_FALSE(e.beta2);
}

TEST(SunPoint, ForwardAndInverse) {
  struct Case {
    double tau, sigma, alpha, x, y;
  };
  // The morning case (negative sigma) lies East, at positive x, and the afternoon case West.
  for (const Case& c : {Case{23.5, -60, 45, 0.4945, -0.0263}, Case{10, 30, 45, -0.2853, -0.2783}}) {
    const std::optional<gn::ChartPoint> p = gn::tausigmapositionsolaire(c.tau, c.sigma, c.alpha);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, c.x, 1e-4);
    EXPECT_NEAR(p->y, c.y, 1e-4);
    // The inverse gets the full-precision point, not the table's four decimals, which is why 1e-9
    // can be asked for.
    const gn::TauSigma back = gn::positionsolairetausigma(p->x, p->y, c.alpha);
    EXPECT_NEAR(back.tau, c.tau, 1e-9);
    EXPECT_NEAR(back.sigma, c.sigma, 1e-9);
  }
}

TEST(SunPoint, RoundTripOverTheDayAndTheYear) {
  for (double alpha : {-60.0, -30.0, 0.0, 10.0, 45.0, 66.0})
    for (double tau : {-23.5, -10.0, 0.0, 12.0, 23.5})
      for (double sigma : {-150.0, -90.0, -45.0, -5.0, 5.0, 45.0, 90.0, 150.0}) {
        // On the straight parallel (tau = -alpha) the inverse only searches -90..90, the
        // part above the horizon.
        if (tau == -alpha && std::abs(sigma) > 90) continue;
        // Many of these positions are below the horizon, so the round trip also covers points
        // outside the unit circle.
        const std::optional<gn::ChartPoint> p = gn::tausigmapositionsolaire(tau, sigma, alpha);
        ASSERT_TRUE(p) << alpha << " " << tau << " " << sigma;
        const gn::TauSigma back = gn::positionsolairetausigma(p->x, p->y, alpha);
        EXPECT_NEAR(back.tau, tau, 1e-6) << alpha << " " << tau << " " << sigma;
        // sigma has the wider tolerance because the bisection used for tau = -alpha stops once x,
        // not the angle, is within 1e-6.
        EXPECT_NEAR(back.sigma, sigma, 1e-4) << alpha << " " << tau << " " << sigma;
      }
}

TEST(SunPoint, NoonIsTheCulminationOnTheMeridian) {
  for (double alpha : {45.0, -45.0, 10.0, 90.0}) {
    const std::optional<gn::ChartPoint> p = gn::tausigmapositionsolaire(10, 0, alpha);
    ASSERT_TRUE(p) << alpha;
    EXPECT_NEAR(p->x, 0, 1e-12);
    // The meridian meets the parallel's image twice; noon must be the point above the horizon.
    EXPECT_LE(p->x * p->x + p->y * p->y, 1) << alpha;
    // Elevation 90 - |alpha - tau|.
    const gn::SolarAngles a = gn::positionsolaireanglessolaires(p->x, p->y);
    // For latitude 45 this is 90 - 35 = 55. At latitude 10 the sun stands in the zenith, the
    // chart's origin.
    EXPECT_NEAR(a.phis, 90 - std::abs(alpha - 10), 1e-9) << alpha;
  }
  const std::optional<gn::ChartPoint> pole = gn::tausigmapositionsolaire(10, 0, 90);
  ASSERT_TRUE(pole);
  // At the pole both crossings are equally far from the centre, so being inside the horizon cannot
  // decide; the noon point is the one with negative y.
  EXPECT_LT(pole->y, 0);
}

TEST(SunPoint, StraightParallelAtTheEquatorUsesTheBisection) {
  // With alpha = 0 and y = 0 the closed form's denominator is zero. On this line x = tan(|sigma| /
  // 2), so 0.5 gives 2 * atan(0.5) = 53.13 degrees, negative to the East.
  EXPECT_NEAR(gn::positionsolairetausigma(0.5, 0, 0).sigma, -53.13, 1e-2);
  EXPECT_NEAR(gn::positionsolairetausigma(-0.5, 0, 0).sigma, 53.13, 1e-2);
  EXPECT_NEAR(gn::positionsolairetausigma(0.5, 0, 0).tau, 0, 1e-12);
}

TEST(SunPoint, CelestialPolesGiveFiniteStates) {
  // At these latitudes rounding puts the sine of the pole's declination just beyond +-1.
  for (double alpha : {0.2, 0.5, 1.8, 1.9, 45.0}) {
    const double a = alpha * kPi / 180;
    const double yn = std::tan((kPi / 2 - a) / 2);
    const gn::TauSigma north = gn::positionsolairetausigma(0, yn, alpha);
    // The opposite direction has zenith angle 180 - z, and tan(90 - z/2) = 1 / tan(z/2), hence the
    // reciprocal with the sign turned.
    const gn::TauSigma south = gn::positionsolairetausigma(0, -1 / yn, alpha);
    EXPECT_NEAR(north.tau, 90, 1e-5) << alpha;  // asin is ill-conditioned at 1
    EXPECT_NEAR(south.tau, -90, 1e-5) << alpha;
    // The hour angle has no definite value at a pole, so only its finiteness is checked. Without
    // the clamp before asin, a sine just beyond 1 would give NaN.
    EXPECT_TRUE(std::isfinite(north.sigma) && std::isfinite(south.sigma)) << alpha;
  }
}

TEST(SolarAngles, Table) {
  struct Case {
    double x, y, theta, phi;
  };
  // A radius of 0.5 gives 90 - 2 * atan(0.5) = 36.87 degrees; its reciprocal 2 lies below the
  // horizon with the opposite sign. The origin has no azimuth and reports 0.
  for (const Case& c : {Case{0, 0, 0, 90}, Case{1, 0, 0, 0}, Case{0, -1, 270, 0},
                        Case{0, 0.5, 90, 36.8699}, Case{-1, 0, 180, 0}, Case{0, 2, 90, -36.8699}}) {
    const gn::SolarAngles a = gn::positionsolaireanglessolaires(c.x, c.y);
    EXPECT_NEAR(a.thetas, c.theta, 1e-4) << c.x << " " << c.y;
    EXPECT_NEAR(a.phis, c.phi, 1e-4) << c.x << " " << c.y;
  }
}

TEST(CircleThroughThreePoints, CentreRadiusAndCollinearPoints) {
  gn::CircleThrough c = gn::cercle3points(1, 0, 0, 1, -1, 0);
  ASSERT_TRUE(c.xc && c.yc);
  EXPECT_NEAR(*c.xc, 0, 1e-15);
  EXPECT_NEAR(*c.yc, 0, 1e-15);
  EXPECT_NEAR(c.Rc, 1, 1e-15);
  // (5, 2) and (1, 2) are the ends of a diameter, so the centre is (3, 2), and (3, 4) lies 2 above
  // it.
  c = gn::cercle3points(3, 4, 5, 2, 1, 2);
  ASSERT_TRUE(c.xc && c.yc);
  EXPECT_NEAR(*c.xc, 3, 1e-12);
  EXPECT_NEAR(*c.yc, 2, 1e-12);
  EXPECT_NEAR(c.Rc, 2, 1e-12);

  // On one line the two bisectors are parallel and the determinant is 0, so there is no centre to
  // compute.
  c = gn::cercle3points(0, 0, 1, 1, 2, 2);
  EXPECT_FALSE(c.xc);
  EXPECT_FALSE(c.yc);
  EXPECT_TRUE(std::isinf(c.Rc));
}

TEST(SunRegion, PolarLatitudesGiveTheHorizon) {
  // 66.5 is the limit itself and already counts as polar.
  for (double alpha : {70.0, -70.0, 66.5}) {
    const gn::SunRegion r = gn::positionslimites(alpha);
    // A turn of 2*pi in steps of 0.01 takes about 628 steps, so a change of that step in
    // positionslimites changes this count.
    ASSERT_EQ(r.xlim.size(), 630u) << alpha;
    for (std::size_t i = 0; i < r.xlim.size(); ++i)
      EXPECT_NEAR(std::hypot(r.xlim[i], r.ylim[i]), 1, 1e-12);
  }
}

TEST(SunRegion, BetweenTheTropicsStartingAtTheEastEndOfCancer) {
  // At 23.5 the Capricorn path is a straight line and at -23.5 the Cancer path is. These are also
  // the latitudes where positionslimites changes the direction in which it takes a path.
  for (double alpha : {45.0, -45.0, 10.0, 23.5, -23.5}) {
    const gn::SunRegion r = gn::positionslimites(alpha);
    ASSERT_GT(r.xlim.size(), 100u) << alpha;
    ASSERT_EQ(r.xlim.size(), r.ylim.size());
    // Starts on the Cancer path, at its East end on the horizon.
    EXPECT_GT(r.xlim.front(), 0) << alpha;
    EXPECT_NEAR(std::hypot(r.xlim.front(), r.ylim.front()), 1, 1e-9) << alpha;
    // The second point is used because the first also lies on the horizon; only the next one shows
    // that the outline goes on along Cancer.
    const gn::TauSigma start = gn::positionsolairetausigma(r.xlim[1], r.ylim[1], alpha);
    EXPECT_NEAR(start.tau, 23.5, 1e-6) << alpha;
    // Every point is on the horizon or between the tropics, and above the horizon.
    for (std::size_t i = 0; i < r.xlim.size(); ++i) {
      EXPECT_LE(std::hypot(r.xlim[i], r.ylim[i]), 1 + 1e-9);
      // The closing horizon arcs count too: their declinations must stay between those of the two
      // tropics, which fails if an arc runs the wrong way round.
      EXPECT_LE(std::abs(gn::positionsolairetausigma(r.xlim[i], r.ylim[i], alpha).tau),
                23.5 + 1e-6);
    }
    // The equinox noon lies inside.
    const std::optional<gn::ChartPoint> equinox = gn::tausigmapositionsolaire(0, 0, alpha);
    ASSERT_TRUE(equinox);
    const std::vector<bool> in = rt::inpolygon({equinox->x}, {equinox->y}, r.xlim, r.ylim);
    EXPECT_TRUE(in[0]) << alpha;
    // The North and South points of the horizon have declinations +-(90 - |alpha|).
    EXPECT_FALSE(rt::inpolygon({0.0}, {0.99}, r.xlim, r.ylim)[0]) << alpha;
    // The smallest of these declinations is 45, at latitudes 45 and -45, still well beyond the
    // tropics' 23.5.
    EXPECT_FALSE(rt::inpolygon({0.0}, {-0.99}, r.xlim, r.ylim)[0]) << alpha;
  }
}

}  // namespace
