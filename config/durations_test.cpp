/*
 * Checks the duration texts at their rounding and day limits and the distinct-value counts with
 * and without NaNs. The count tests share a helper that can compare NaN entries.
 */
#include "config/durations.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Durations, HoursBelowTwoDaysThenDays) {
  struct Case {
    double va;
    const char* text;
  };
  // The last three cases test rounding to the minute: 23.9999 carries up to 24:00, 0.0083 hours is
  // 0.498 minutes and drops to 0, and 0.00834 is 0.5004 minutes and gives 1.
  for (const Case& c : {Case{0, "0:00"},
                        {1.5, "1:30"},
                        {23.99, "23:59"},
                        {24, "24:00"},
                        {30.25, "30:15"},
                        {47.999, "2 days"},
                        {48, "2 days"},
                        {49, "2 days 1:00"},
                        {50.5, "2 days 2:30"},
                        {72, "3 days"},
                        {23.9999, "24:00"},
                        {0.0083, "0:00"},
                        {0.00834, "0:01"}})
    EXPECT_EQ(gn::hourstring2(c.va), c.text) << c.va;
}

TEST(Durations, DayWordNeverFollowsOne) {
  // Steps through each minute of four days. The range ends well before 21 days, whose text would
  // also contain "1 days".
  for (int k = 0; k <= 4 * 24 * 60; ++k) {
    const std::string s = gn::hourstring2(k / 60.0);
    EXPECT_EQ(s.find("1 days"), std::string::npos) << s;
    if (k < 48 * 60) {
      EXPECT_EQ(s.find("days"), std::string::npos) << k;
    }
  }
}

void expect_columns(const gn::UniqueCount& r, const std::vector<double>& B,
                    const std::vector<double>& n) {
  // The sizes must agree before the loop indexes both vectors; on failure ASSERT leaves this
  // helper.
  ASSERT_EQ(r.B.size(), B.size());
  for (std::size_t i = 0; i < B.size(); ++i) {
    // NaN never equals itself, so the value columns cannot be compared as whole vectors the way
    // the counts are.
    if (std::isnan(B[i])) {
      EXPECT_TRUE(std::isnan(r.B[i])) << i;
    } else {
      EXPECT_EQ(r.B[i], B[i]) << i;
    }
  }
  EXPECT_EQ(r.ncount, n);
}

TEST(UniqueCount, DistinctValuesWithTheirCounts) {
  const double nan = std::nan("");
  expect_columns(gn::uniquecount({3, 1, 3, 2}), {1, 2, 3}, {1, 1, 2});
  expect_columns(gn::uniquecount({1, 1, nan, nan}), {1, nan}, {2, 2});
  expect_columns(gn::uniquecount({nan, 1, nan, 1, nan}), {1, nan}, {2, 3});
  // No number repeats here, so each NaN stays separate, whereas the repeated 1 in the cases above
  // joins them.
  expect_columns(gn::uniquecount({1, nan, nan}), {1, nan, nan}, {1, 1, 1});
  expect_columns(gn::uniquecount({nan, nan}), {nan, nan}, {1, 1});
  expect_columns(gn::uniquecount({-2, 5, 5, 5, -2, 0}), {-2, 0, 5}, {2, 1, 3});
  expect_columns(gn::uniquecount({}), {}, {});
}

}  // namespace
