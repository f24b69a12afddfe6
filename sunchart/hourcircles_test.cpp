/*
 * Checks the range of declinations over which the sun is up at a given hour angle. Known ranges
 * come first, then a sweep over every minute of the day at several latitudes, then hours at which
 * the sun never rises high enough.
 */
#include "sunchart/hourcircles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DeclinationRange, OfHourLines) {
  struct Case {
    double alpha, sigma, tau1, tau2, tol;
  };
  // The horizon gives the inner end. At latitude 70 and 150 degrees, tan(tau) = 0.866 / tan(70) =
  // 0.315, so tau is about 17.5.
  for (const Case& c : {Case{45, 0, -23.5, 23.5, 1e-3},
                        {45, -90, 0, 23.5, 1e-3},
                        {45, 90, 0, 23.5, 1e-3},
                        {70, 150, 17.5, 23.5, 0.1},
                        {90, 0, 0, 23.5, 1e-3},
                        {90, -120, 0, 23.5, 1e-3},
                        {-45, 90, -23.5, 0, 1e-3},
                        {10, -45, -23.5, 23.5, 1e-3}}) {
    const std::optional<gn::DeclinationRange> r = gn::tauheureconstante(c.alpha, c.sigma);
    ASSERT_TRUE(r) << c.alpha << " " << c.sigma;
    EXPECT_NEAR(r->tau1, c.tau1, c.tol) << c.alpha << " " << c.sigma;
    EXPECT_NEAR(r->tau2, c.tau2, c.tol) << c.alpha << " " << c.sigma;
    EXPECT_LT(r->tau1, r->tau2);
  }
}

// The ends are dates: never beyond the tropics, though the chart gives a tropic's point back a
// rounding beyond them at most latitudes and times.
TEST(DeclinationRange, EndsLieWithinTheTropicsAtEveryMinute) {
  std::vector<std::string> beyond;
  for (const double alpha : {40.4, 45.0, 0.0, 10.0, -40.4, 66.5, 70.0, 90.0})
    for (int minute = 0; minute < 24 * 60; ++minute) {
      // Minute 0 gives -180, minute 720 gives 0 and minute 1080 gives 90: 15 degrees an hour,
      // counted from noon.
      const double sigma = (minute / 60.0 - 12) * 15;
      const std::optional<gn::DeclinationRange> r = gn::tauheureconstante(alpha, sigma);
      if (r && !(-23.5 <= r->tau1 && r->tau1 < r->tau2 && r->tau2 <= 23.5))
        beyond.push_back(std::to_string(alpha) + " " + std::to_string(minute) + " min");
    }
  EXPECT_TRUE(beyond.empty()) << beyond.size() << " times, first "
                              << (beyond.empty() ? "" : beyond.front());
}

TEST(DeclinationRange, HourLinesWithoutAVisiblePart) {
  // At midnight the sun is up only from a declination of 90 - alpha: 45, 90 and 80 degrees here,
  // all beyond the tropic.
  EXPECT_FALSE(gn::tauheureconstante(45, 180));
  EXPECT_FALSE(gn::tauheureconstante(0, 180));
  EXPECT_FALSE(gn::tauheureconstante(10, -180));
  EXPECT_FALSE(gn::tauheureconstante(45, 150));  // the sun is never up at 22:00 at 45 N
}

}  // namespace
