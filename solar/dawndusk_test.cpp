#include "solar/dawndusk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "solar/chartgeometry.hpp"
#include "solar/daynumbering.hpp"
#include "solar/sunup.hpp"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DawnDusk, HoursOfSunriseAndSunset) {
  struct Case {
    double alpha, tau, sigma2, heure1, heure2;
  };
  for (const Case& c : {Case{45, 23.5, 115.7734, 4.28, 19.72},
                        {45, -23.5, 64.2266, 7.72, 16.28},
                        {45, 0, 90, 6, 18},
                        {0, 23.5, 90, 6, 18},
                        {0, 0, 90, 6, 18},
                        {-45, -23.5, 115.7734, 4.28, 19.72}}) {
    const gn::DawnDusk d = gn::aubecrepuscule(c.alpha, c.tau);
    EXPECT_NEAR(d.sigma2, c.sigma2, 1e-4) << c.alpha << " " << c.tau;
    EXPECT_EQ(d.sigma1, -d.sigma2);
    EXPECT_DOUBLE_EQ(d.heure1, c.heure1) << c.alpha << " " << c.tau;
    EXPECT_DOUBLE_EQ(d.heure2, c.heure2) << c.alpha << " " << c.tau;
  }
}

TEST(DawnDusk, DaysWithoutSunriseOrSunsetSpanTheWholeDay) {
  struct Case {
    double alpha, tau;
  };
  // {60, -60}: a straight path through the nadir that stays below the horizon.
  for (const Case& c :
       {Case{70, 23.5}, {70, -23.5}, {66.5, 23.5}, {-70, 23.5}, {90, 10}, {60, -60}}) {
    const gn::DawnDusk d = gn::aubecrepuscule(c.alpha, c.tau);
    EXPECT_EQ(d.sigma1, -kInf) << c.alpha << " " << c.tau;
    EXPECT_EQ(d.sigma2, kInf);
    EXPECT_EQ(d.heure1, 0);
    EXPECT_EQ(d.heure2, 24);
  }
  // Touching the horizon from outside: a sunrise and sunset at noon.
  const gn::DawnDusk d = gn::aubecrepuscule(66.5, -23.5);
  EXPECT_TRUE(std::isfinite(d.sigma2));
  EXPECT_LT(d.sigma2, 0.5);
  EXPECT_DOUBLE_EQ(d.heure1, 12);
  EXPECT_DOUBLE_EQ(d.heure2, 12);
}

class SunFromPoint : public testing::Test {
 protected:
  gn::SunRegion region45 = gn::positionslimites(45);
};

TEST_F(SunFromPoint, APointInsideStaysAndItsStateIsRounded) {
  const std::optional<gn::ChartPoint> p = gn::tausigmapositionsolaire(10.123, -31.456, 45);
  ASSERT_TRUE(p);
  const gn::ChartSunState s = gn::dateheure(p->x, p->y, region45.xlim, region45.ylim, 45);
  EXPECT_EQ(s.xs, p->x);
  EXPECT_EQ(s.ys, p->y);
  EXPECT_DOUBLE_EQ(s.tau, 10.12);
  EXPECT_DOUBLE_EQ(s.sigma, -31.46);
}

TEST_F(SunFromPoint, APointOutsideMovesToTheNearestOutlineVertex) {
  // North of the horizon, beyond the summer path.
  const double x = 0.05, y = 0.95;
  const gn::ChartSunState s = gn::dateheure(x, y, region45.xlim, region45.ylim, 45);
  double best = kInf;
  std::size_t ib = 0;
  for (std::size_t i = 0; i < region45.xlim.size(); ++i) {
    const double d = std::hypot(region45.xlim[i] - x, region45.ylim[i] - y);
    if (d < best) best = d, ib = i;
  }
  EXPECT_EQ(s.xs, region45.xlim[ib]);
  EXPECT_EQ(s.ys, region45.ylim[ib]);
  const gn::TauSigma t = gn::positionsolairetausigma(s.xs, s.ys, 45);
  EXPECT_DOUBLE_EQ(s.tau, std::round(100 * t.tau) / 100);
  EXPECT_DOUBLE_EQ(s.sigma, std::round(100 * t.sigma) / 100);
  EXPECT_NEAR(s.tau, 23.5, 0.01);
}

// A point on the horizon (the sun marker at a dawn or dusk, where a change of town leaves it)
// rounds to a sun a little below it about one time in two: the state is then the nearest pair
// of the 0.01 degree grid at which the sun is up, and a model saved with it is read as saved.
// Every fourth day's dawn and dusk at towns from the equator to the polar circle.
TEST(SunFromPointOnTheHorizon, TheRoundedStateKeepsTheSunUp) {
  std::vector<std::string> moved;
  int n = 0;
  for (const double alpha : {-1.2833, 22.5, 40.4, 55.75, -35.9167, 66.0}) {
    const gn::SunRegion region = gn::positionslimites(alpha);
    for (int day = 1; day <= 365; day += 4) {
      const double tau = gn::jourtau(day);
      const gn::DawnDusk d = gn::aubecrepuscule(alpha, tau);
      if (!std::isfinite(d.sigma2)) continue;
      for (const double sigma : {d.sigma1, d.sigma2}) {
        const std::optional<gn::ChartPoint> p = gn::tausigmapositionsolaire(tau, sigma, alpha);
        if (!p) continue;
        ++n;
        const gn::ChartSunState s = gn::dateheure(p->x, p->y, region.xlim, region.ylim, alpha);
        const gn::TauSigma used = gn::positionsolairetausigma(s.xs, s.ys, alpha);
        const gn::SunDateHour read = gn::sunabovehorizon(alpha, s.tau, s.sigma);
        const auto ongrid = [](double x) { return x == std::round(100 * x) / 100; };
        if (read.tau != s.tau || read.sigma != s.sigma || !ongrid(s.tau) || !ongrid(s.sigma) ||
            std::abs(s.tau - used.tau) >= 0.01 || std::abs(s.sigma - used.sigma) >= 0.01)
          moved.push_back(std::to_string(alpha) + " day " + std::to_string(day) + ": " +
                          std::to_string(s.tau) + " " + std::to_string(s.sigma));
      }
    }
  }
  EXPECT_GT(n, 700);
  EXPECT_TRUE(moved.empty()) << moved.size() << " of " << n << ", first "
                             << (moved.empty() ? "" : moved.front());
}

TEST(SunFromPointPolar, DeclinationIsHeldAtTheSolstices) {
  const gn::SunRegion region = gn::positionslimites(80);
  // A point near the pole's image has a declination near 80.
  const gn::ChartSunState s = gn::dateheure(-0.05, 0.1, region.xlim, region.ylim, 80);
  const double sigma = gn::positionsolairetausigma(-0.05, 0.1, 80).sigma;
  EXPECT_DOUBLE_EQ(s.tau, 23.5);
  EXPECT_DOUBLE_EQ(s.sigma, std::round(100 * sigma) / 100);
  const std::optional<gn::ChartPoint> p = gn::tausigmapositionsolaire(23.5, sigma, 80);
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(s.xs, p->x);
  EXPECT_DOUBLE_EQ(s.ys, p->y);
  // Within the band nothing moves.
  const std::optional<gn::ChartPoint> q = gn::tausigmapositionsolaire(5, 100, 80);
  ASSERT_TRUE(q);
  const gn::ChartSunState t = gn::dateheure(q->x, q->y, region.xlim, region.ylim, 80);
  EXPECT_EQ(t.xs, q->x);
  EXPECT_DOUBLE_EQ(t.tau, 5);
}

}  // namespace
