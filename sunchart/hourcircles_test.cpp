#include "sunchart/hourcircles.hpp"

#include <gtest/gtest.h>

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

TEST(DeclinationRange, HourLinesWithoutAVisiblePart) {
  EXPECT_FALSE(gn::tauheureconstante(45, 180));
  EXPECT_FALSE(gn::tauheureconstante(0, 180));
  EXPECT_FALSE(gn::tauheureconstante(10, -180));
  EXPECT_FALSE(gn::tauheureconstante(45, 150));  // the sun is never up at 22:00 at 45 N
}

}  // namespace
