#include "solar/hourline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(HourLine, NoonAt45IsTheStraightMeridian) {
  const gn::HourLine h = gn::stereomeridien(0, 45, 1e6);
  ASSERT_TRUE(h.is_line());
  ASSERT_EQ(h.xc.size(), 2u);
  const double n = std::tan(kPi / 8);
  EXPECT_EQ(h.xc[0], 0);
  EXPECT_NEAR(h.yc[0], n, 1e-15);
  EXPECT_NEAR(h.xc[1], 0, 1e-15);
  EXPECT_NEAR(h.yc[1], n + 10 * (-n - n), 1e-12);
  ASSERT_TRUE(h.beta1 && h.beta2);
  EXPECT_NEAR(*h.beta1, 0.072918, 1e-6);
  EXPECT_NEAR(*h.beta2, 0.132189, 1e-6);
  // Cancer and Capricorn crossings of the meridian.
  EXPECT_NEAR(h.yc[0] + *h.beta1 * (h.yc[1] - h.yc[0]), -0.18986, 1e-5);
  EXPECT_NEAR(h.yc[0] + *h.beta2 * (h.yc[1] - h.yc[0]), -0.68088, 1e-5);
}

TEST(HourLine, PoleGivesRadiiFromTheCancerCircleToTheHorizon) {
  for (double sigma : {-135.0, -60.0, 0.0, 30.0, 90.0}) {
    const gn::HourLine h = gn::stereomeridien(sigma, 90, 1e6);
    ASSERT_TRUE(h.is_line()) << sigma;
    EXPECT_EQ(h.xc[0], 0);
    EXPECT_EQ(h.yc[0], 0);
    EXPECT_NEAR(h.xc[1], -std::sin(sigma * kPi / 180), 1e-15);
    EXPECT_NEAR(h.yc[1], -std::cos(sigma * kPi / 180), 1e-15);
    ASSERT_TRUE(h.beta1 && h.beta2) << sigma;
    EXPECT_NEAR(*h.beta1, std::tan(33.25 * kPi / 180), 1e-6);
    EXPECT_NEAR(*h.beta2, 1, 1e-12);
  }
  // At the South pole noon points North.
  const gn::HourLine s = gn::stereomeridien(0, -90, 1e6);
  EXPECT_NEAR(s.yc[1], 1, 1e-15);
}

TEST(HourLine, MidnightLines) {
  // Below the horizon at 45: both tropic crossings fall beyond it.
  gn::HourLine h = gn::stereomeridien(180, 45, 1e6);
  EXPECT_TRUE(h.is_line());
  EXPECT_FALSE(h.beta1);
  EXPECT_FALSE(h.beta2);
  // The equator point at the projection pole: undefined.
  h = gn::stereomeridien(180, 0, 1e6);
  EXPECT_TRUE(std::isnan(h.Rc));
  EXPECT_TRUE(h.xc.empty() && h.yc.empty());
  EXPECT_FALSE(h.beta1);
  // Computed but without bounds at low latitudes.
  for (double sigma : {180.0, -180.0}) {
    h = gn::stereomeridien(sigma, 10, 1e6);
    EXPECT_FALSE(std::isnan(h.Rc)) << sigma;
    EXPECT_FALSE(h.xc.empty());
    EXPECT_FALSE(h.beta1);
    EXPECT_FALSE(h.beta2);
  }
}

// The ends of the visible part of an hour circle lie on a tropic or on the horizon, and the
// arc between them stays inside the horizon.
TEST(HourLine, CircleArcsAreClippedToTheVisibleTropicBand) {
  for (double alpha : {45.0, -45.0, 10.0, 70.0})
    for (double sigma : {-150.0, -90.0, -30.0, 30.0, 90.0, 150.0}) {
      const gn::HourLine h = gn::stereomeridien(sigma, alpha, 1e6);
      if (!h.beta1) continue;
      ASSERT_TRUE(h.is_circle()) << alpha << " " << sigma;
      ASSERT_TRUE(h.beta2);
      EXPECT_LT(*h.beta1, *h.beta2);
      for (int k = 0; k <= 20; ++k) {
        const double b = *h.beta1 + (*h.beta2 - *h.beta1) * k / 20;
        const double x = h.xc[0] + h.Rc * std::cos(b), y = h.yc[0] + h.Rc * std::sin(b);
        EXPECT_LE(std::hypot(x, y), 1 + 1e-9) << alpha << " " << sigma << " " << k;
        // Morning on the East side, afternoon on the West.
        EXPECT_TRUE(sigma < 0 ? x >= -1e-9 : x <= 1e-9) << alpha << " " << sigma << " " << k;
      }
    }
}

TEST(HourLine, ArgumentForms) {
  // A third value below 1 is the tolerance, without a largest radius: noon stays straight
  // (collinear points) and the bounds are those of the usual call.
  std::optional<gn::HourLine> h = gn::stereomeridien({0, 45, 0.001});
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->is_line());
  ASSERT_TRUE(h->beta1);
  EXPECT_NEAR(*h->beta1, 0.072918, 1e-3);

  // A near-noon hour circle is huge but finite: drawn as a circle unless it exceeds Rmax.
  h = gn::stereomeridien({3e-4, 45});
  ASSERT_TRUE(h);
  ASSERT_TRUE(h->is_circle());
  const double R = h->Rc;
  EXPECT_GT(R, 1e4);
  h = gn::stereomeridien({3e-4, 45, R / 2});
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->is_line());
  h = gn::stereomeridien({3e-4, 45, 2 * R, 1e-6});
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->is_circle());

  for (const std::vector<double>& args : {std::vector<double>{45}, {0, 45, 1e6, 1e-6, 3}}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gn::stereomeridien(args));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " Mauvais nombre d'arguments ...\n");
  }
}

}  // namespace
