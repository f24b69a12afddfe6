/*
 * Checks the period rules as plain functions on numbers and strings, with no window open. Most
 * tests hold a table of inputs beside the results expected, and the failure message of a table
 * case prints its input. The inputs sit at the edges of the rules: a gap too short, an end past
 * the year, a block of days too near the cut date, text that is no number.
 */
#include "maps/periodrules.hpp"

#include <gtest/gtest.h>

#include <optional>


namespace {

TEST(PeriodRules, HourCheck) {
  struct Case {
    double x1, x2, e1, e2;
  };
  for (const Case& c : {Case{23 + 50.0 / 60, 24, 23.5, 24},  // widened, then shifted back
                        Case{14, 12, 12, 14},                 // swapped
                        Case{8, 8.25, 8, 8.5},
                        Case{6, 18, 6, 18}}) {
    const auto [x1, x2] = gn::CheckHourPE(c.x1, c.x2);
    EXPECT_DOUBLE_EQ(x1, c.e1) << c.x1 << " " << c.x2;
    EXPECT_DOUBLE_EQ(x2, c.e2) << c.x1 << " " << c.x2;
  }
}

TEST(PeriodRules, DateCheck) {
  struct Case {
    double y1, y2, e1, e2;
  };
  // The last case moves both days back by 4, so 360 to 369 becomes 356 to 365 and the period keeps
  // its length.
  for (const Case& c : {Case{100, 0, 100, 365},  // the cut date as end is the end of the year
                        Case{200, 100, 100, 200}, Case{50, 50, 50, 50}, Case{360, 369, 356, 365}}) {
    const auto [y1, y2] = gn::CheckDatePE(c.y1, c.y2);
    EXPECT_EQ(y1, c.e1) << c.y1 << " " << c.y2;
    EXPECT_EQ(y2, c.e2) << c.y1 << " " << c.y2;
  }
}

TEST(PeriodRules, CentreRuleKeepsTheBlockInsideTheYear) {
  struct Case {
    double N, centre, expected, length;
  };
  // A block of 31 days reaches 15 days to either side, so its centre stays within 15 and 364 - 15
  // = 349. With length 0 there is no block to fit, and even day 400 is left alone.
  for (const Case& c : {Case{31, 5, 15, 31}, Case{31, 360, 349, 31}, Case{31, 100, 100, 31},
                        Case{7, 0, 3, 7}, Case{1, 364, 364, 1}, Case{120, 0, 0, 1},
                        Case{0, 400, 400, 0}}) {
    gn::PeriodRecord p{0, 24, c.centre, c.centre};
    EXPECT_EQ(gn::centreperiod(p, c.N), c.length) << c.N << " " << c.centre;
    EXPECT_EQ(p.date1, c.expected) << c.N << " " << c.centre;
    EXPECT_EQ(p.date2, c.expected) << c.N << " " << c.centre;
  }
}

TEST(PeriodRules, TypedPeriodLengthIsOddUpTo91) {
  struct Case {
    const char* answer;
    std::optional<double> n;
  };
  // An even whole number goes up to the next odd one: 4 gives 5, and the product 3*2 gives 7. An
  // infinite result counts as no number.
  for (const Case& c : {Case{"0", 1}, {"4", 5}, {"200", 91}, {"91", 91}, {"-6.4", 7},
                        {"3*2", 7}, {"abc", std::nullopt}, {"", std::nullopt},
                        {"system('x')", std::nullopt}, {"nan", std::nullopt},
                        {"Inf", std::nullopt}, {"1/0", std::nullopt}, {"1e999", std::nullopt}})
    EXPECT_EQ(gn::periodlength(c.answer), c.n) << c.answer;
}

TEST(PeriodRules, Presets) {
  struct Case {
    const char* tag;
    double icut, day;
  };
  for (const Case& c : {Case{"spring", 12, 90}, {"summer", 12, 182}, {"autumn", 6, 92},
                        {"winter", 6, 183}}) {
    const std::optional<gn::SeasonPreset> s = gn::seasonpreset(c.tag);
    ASSERT_TRUE(s) << c.tag;
    EXPECT_EQ(s->icut, c.icut) << c.tag;
    EXPECT_EQ(s->day, c.day) << c.tag;
  }
  EXPECT_FALSE(gn::seasonpreset("year"));
  EXPECT_EQ(gn::hourpreset("noon"), (std::pair{10.0, 14.0}));
  EXPECT_FALSE(gn::hourpreset("oneday7"));
}

TEST(PeriodRules, DaysOfThePeriod) {
  EXPECT_EQ(gn::perioddays({0, 24, 0, 365}, 0), 365);  // the end at the cut date is excluded
  // Both end days count: 10 to 19 is 10 days.
  EXPECT_EQ(gn::perioddays({0, 24, 10, 19}, 0), 10);
  EXPECT_EQ(gn::perioddays({0, 24, 182, 182}, 7), 7);
}

}  // namespace
