#include "solar/sunup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solar/dawndusk.hpp"
#include "solar/daynumbering.hpp"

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

// The time menu's Sunrise and Sunset and the time slider's ends store a day's dawn or dusk: the
// sun is up there, and a model saved then is read as saved, bit for bit, on every day the sun
// rises. Every 0.1 degree of latitude, and the shipped towns whose dawn and dusk the chart read
// below the horizon (Nairobi on 24 March at 18:00, Rio de Janeiro in June), the latitude of the
// largest miss (3e-4 degree, 23.22 S on 12 June), and 69.75 N and S, where on two days a year the
// chart reads a polar day whose sun dips below the horizon at midnight.
TEST(DayHourAngles, TheSunIsUpAtDawnAndDuskAndAModelSavedThenIsReadAsSaved) {
  std::vector<double> latitudes = {-1.2833, -22.9, 22.5,   21.0167, 12.65, 20.6667,
                                   20.15,   -4.3,  -12.05, -23.22,  69.75, -69.75};
  for (int tenths = -900; tenths <= 900; ++tenths) latitudes.push_back(tenths / 10.0);
  std::vector<std::string> moved;
  int ends = 0;
  for (const double alpha : latitudes)
    for (int day = 1; day <= 365; ++day) {
      const double tau = gn::jourtau(day);
      if (!gn::sunup(alpha, tau, 0)) continue;  // a polar night, which no date command reaches
      const gn::HourAngleRange r = gn::dayhourangles(alpha, tau);
      for (const double sigma : {r.sigma1, r.sigma2}) {
        ++ends;
        const gn::SunDateHour read = gn::sunabovehorizon(alpha, tau, sigma);
        if (!gn::sunup(alpha, tau, sigma) || read.tau != tau || read.sigma != sigma)
          moved.push_back(std::to_string(alpha) + " day " + std::to_string(day) + " " +
                          std::to_string(sigma) + ": " + std::to_string(read.tau));
      }
    }
  EXPECT_TRUE(moved.empty()) << moved.size() << " of " << ends << ", first "
                             << (moved.empty() ? "" : moved.front());
  // Nairobi's dusk on 24 March as a user met it, and the day's dawn, which mirrors it.
  const double nairobi = -1.2833, march24 = gn::jourtau(83);
  ASSERT_EQ(march24, 1.0082618176895277);
  const gn::HourAngleRange r = gn::dayhourangles(nairobi, march24);
  EXPECT_EQ(r.sigma1, -r.sigma2);
  EXPECT_NEAR(r.sigma2, 90.0 - 0.0226, 1e-3);  // 18:00 less 5 s
  EXPECT_NEAR(gn::sunelevation(nairobi, march24, r.sigma2), 0, 1e-12);
}

// Where the sun does not cross the horizon the day has every hour, as before: the polar day,
// and the polar night, whose hours no date command reaches.
TEST(DayHourAngles, ADayWithoutDawnHasEveryHour) {
  for (const double alpha : {80.0, -80.0, 90.0})
    for (const double tau : {23.5, -23.5, 15.0}) {
      const gn::HourAngleRange r = gn::dayhourangles(alpha, tau);
      EXPECT_EQ(r.sigma1, -180) << alpha << " " << tau;
      EXPECT_EQ(r.sigma2, 180) << alpha << " " << tau;
    }
}

TEST(DeclinationRange, HourLinesWithoutAVisiblePart) {
  EXPECT_FALSE(gn::tauheureconstante(45, 180));
  EXPECT_FALSE(gn::tauheureconstante(0, 180));
  EXPECT_FALSE(gn::tauheureconstante(10, -180));
  EXPECT_FALSE(gn::tauheureconstante(45, 150));  // the sun is never up at 22:00 at 45 N
}

}  // namespace
