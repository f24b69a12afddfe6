#include "solar/sunup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solar/dawndusk.hpp"

namespace {

TEST(DeclinationRange, OfHourLines) {
  struct Case {
    double alpha, sigma, tau1, tau2, tol;
  };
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
      const double sigma = (minute / 60.0 - 12) * 15;
      const std::optional<gn::DeclinationRange> r = gn::tauheureconstante(alpha, sigma);
      if (r && !(-23.5 <= r->tau1 && r->tau1 <= r->tau2 && r->tau2 <= 23.5))
        beyond.push_back(std::to_string(alpha) + " " + std::to_string(minute) + " min");
    }
  EXPECT_TRUE(beyond.empty()) << beyond.size() << " times, first "
                              << (beyond.empty() ? "" : beyond.front());
}

// At the time slider's ends on the longest day of the year (a summer solstice's dawn and dusk, as
// computed for the slider), the sun is up on that solstice only: every other day begins later
// and ends earlier. The hour line meets the horizon there, on that tropic, at every latitude.
TEST(DeclinationRange, AtTheLongestDaysDawnAndDuskItIsThatSolsticeOnly) {
  std::vector<std::string> other;
  for (int tenths = -664; tenths <= 664; ++tenths) {
    if (tenths == 0) continue;  // at the equator every day lasts 12 h
    const double alpha = tenths / 10.0, solstice = alpha > 0 ? 23.5 : -23.5;
    const gn::DawnDusk d = gn::aubecrepuscule(alpha, solstice);
    for (const double sigma : {d.sigma1, d.sigma2}) {
      const std::optional<gn::DeclinationRange> r = gn::tauheureconstante(alpha, sigma);
      if (!r || std::abs(r->tau1 - solstice) > 1e-9 || std::abs(r->tau2 - solstice) > 1e-9)
        other.push_back(std::to_string(alpha) + (sigma < 0 ? " dawn: " : " dusk: ") +
                        (r ? std::to_string(r->tau1) + " " + std::to_string(r->tau2) : "none"));
    }
  }
  EXPECT_TRUE(other.empty()) << other.size() << " of 2656, first "
                             << (other.empty() ? "" : other.front());
  // On the polar circles the summer solstice's sun touches the horizon at midnight.
  for (const double alpha : {66.5, -66.5}) {
    const std::optional<gn::DeclinationRange> r = gn::tauheureconstante(alpha, 180);
    ASSERT_TRUE(r) << alpha;
    EXPECT_EQ(r->tau1, alpha > 0 ? 23.5 : -23.5) << alpha;
    EXPECT_EQ(r->tau2, r->tau1) << alpha;
  }
}

TEST(DeclinationRange, HourLinesWithoutAVisiblePart) {
  EXPECT_FALSE(gn::tauheureconstante(45, 180));
  EXPECT_FALSE(gn::tauheureconstante(0, 180));
  EXPECT_FALSE(gn::tauheureconstante(10, -180));
  EXPECT_FALSE(gn::tauheureconstante(45, 150));  // the sun is never up at 22:00 at 45 N
}

}  // namespace
