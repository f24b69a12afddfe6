/*
 * Checks the date functions against known day numbers, pairs of spellings of one instant, round
 * trips and printed text. Many inputs are built with datenum, so its fixed values come first and a
 * fault there would show up in several tests. The locale test needs a French locale and is skipped
 * where none is active.
 */
#include "platform/runtime/dates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/testdata/french_locale.hpp"

namespace {

using rt::dates::datenum;
using rt::dates::datestr;

TEST(Dates, DatenumKnownValuesAndLeapYears) {
  EXPECT_EQ(datenum(0, 1, 1), 1);
  EXPECT_EQ(datenum(2000, 1, 1), 730486);
  EXPECT_EQ(datenum(1970, 1, 1), 719529);
  EXPECT_EQ(datenum(2000, 3, 1) - datenum(2000, 2, 28), 2);  // 2000 is a leap year
  EXPECT_EQ(datenum(1900, 3, 1) - datenum(1900, 2, 28), 1);  // 1900 is not
  // The year 2000 spans 366 days, so its leap day must be counted by the start of 2001.
  EXPECT_EQ(datenum(2001, 1, 1) - datenum(2000, 1, 1), 366);
  EXPECT_DOUBLE_EQ(datenum(2000, 1, 1, 18, 0, 0), 730486.75);
  EXPECT_DOUBLE_EQ(datenum(2000, 1, 1, 0, 90, 0), 730486 + 1.5 / 24);
}

TEST(Dates, DatenumRollsOver) {
  struct Case {
    double y, mo, d, h;
    double y2, mo2, d2, h2;
  };
  // Both sides go through datenum, so this shows that two spellings agree, not that the number is
  // right. The hours used are multiples of a quarter day, exact in binary, which allows EXPECT_EQ.
  for (const Case& c : {Case{2001, 12, 32, 0, 2002, 1, 1, 0},
                        {2002, 1, 0, 0, 2001, 12, 31, 0},
                        {2001, 3, 0, 0, 2001, 2, 28, 0},
                        {2004, 3, 0, 0, 2004, 2, 29, 0},
                        {2001, 13, 1, 0, 2002, 1, 1, 0},
                        {2001, 0, 1, 0, 2000, 12, 1, 0},
                        {2001, -1, 15, 0, 2000, 11, 15, 0},
                        {2001, 1, 1, 24, 2001, 1, 2, 0},
                        {2001, 12, 31, 24, 2002, 1, 1, 0},
                        {2001, 2, 1, -6, 2001, 1, 31, 18},
                        {2001, 1, 365, 0, 2001, 12, 31, 0}})
    EXPECT_EQ(datenum(c.y, c.mo, c.d, c.h), datenum(c.y2, c.mo2, c.d2, c.h2))
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h;
}

TEST(Dates, DatevecInvertsDatenum) {
  using V = std::array<double, 6>;
  EXPECT_EQ(rt::dates::datevec(datenum(2001, 6, 21, 13, 45, 30)), (V{2001, 6, 21, 13, 45, 30}));
  // Day 32 gives 1 January and hour 24 one day more.
  EXPECT_EQ(rt::dates::datevec(datenum(2001, 12, 32, 24, 0, 0)), (V{2002, 1, 2, 0, 0, 0}));
  // The half second survives because datevec rounds to milliseconds, not seconds.
  EXPECT_EQ(rt::dates::datevec(datenum(1999, 2, 28, 23, 59, 59.5)), (V{1999, 2, 28, 23, 59, 59.5}));
  EXPECT_EQ(rt::dates::datevec(1), (V{0, 1, 1, 0, 0, 0}));
}

TEST(Dates, DatestrFormats) {
  const double n = datenum(2001, 6, 21, 13, 45, 30);
  struct Case {
    const char* format;
    const char* text;
  };
  // HH alone gives 13, with PM it gives 01; the letters of "at" are no symbols and are copied.
  for (const Case& c : {Case{"dd-mmm-yyyy HH:MM:SS", "21-Jun-2001 13:45:30"},
                        {"dd-mmm-yyyy", "21-Jun-2001"},
                        {"dd-mmm", "21-Jun"},
                        {"ddd", "Thu"},
                        {"dddd mmmm", "Thursday June"},
                        {"HH:MM", "13:45"},
                        {"yyyy/mm/dd", "2001/06/21"},
                        {"HH:MM PM", "01:45 PM"},
                        {"at HH:MM", "at 13:45"}})
    EXPECT_EQ(datestr(n, c.format), c.text) << c.format;
  EXPECT_EQ(datestr(n), "21-Jun-2001 13:45:30");
  // A literal 0 picks the int overload as an exact match, ahead of the conversion to string_view.
  EXPECT_EQ(datestr(n, 0), "21-Jun-2001 13:45:30");
  EXPECT_EQ(datestr(n, 1), "21-Jun-2001");
  EXPECT_EQ(datestr(n, 8), "Thu");
  EXPECT_EQ(datestr(n, 15), "13:45");
  EXPECT_THROW(datestr(n, 99), rt::RuntimeError);
  EXPECT_THROW(datestr(std::nan("")), rt::RuntimeError);
  // datenum passes NaN on instead of throwing; the throw above comes from split.
  EXPECT_TRUE(std::isnan(datenum(2001, std::nan(""), 1)));
  // A time a hair below the hour prints as the hour, and day 32 as the next month.
  EXPECT_EQ(datestr(datenum(2001, 6, 21, 13, 0, 0) - 1e-9), "21-Jun-2001 13:00:00");
  EXPECT_EQ(datestr(datenum(2001, 12, 32, 24, 0, 0), 1), "02-Jan-2002");
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(datestr(datenum(2001, m, 21), "mmm"), months[m - 1]);
}

TEST(Dates, EnglishNamesUnderAFrenchLocale) {
  rt::testing::FrenchLocale french;
  if (!french.active()) GTEST_SKIP() << "no French locale on this system";
  char probe[32];
  std::tm t{};
  t.tm_mon = 11;
  std::strftime(probe, sizeof probe, "%b", &t);
  // Without this proof the checks below could pass under an English locale and show nothing.
  ASSERT_NE(std::string(probe), "Dec") << "the locale switch did not take effect";
  EXPECT_EQ(datestr(datenum(2001, 12, 25, 8, 30, 0)), "25-Dec-2001 08:30:00");
  EXPECT_EQ(datestr(datenum(2001, 2, 6), "ddd dd-mmm"), "Tue 06-Feb");
}

TEST(Dates, WeekdayAndNow) {
  EXPECT_EQ(rt::dates::weekday(datenum(2000, 1, 1)), 7);             // a Saturday
  // The late hour checks that the time of day is dropped, not rounded up.
  EXPECT_EQ(rt::dates::weekday(datenum(2001, 6, 24, 23, 0, 0)), 1);  // a Sunday, late
  EXPECT_EQ(rt::dates::weekday_name(datenum(2026, 12, 14)), "Mon");
  // Counts from the UTC clock without datenum or localtime_r, so it is an independent reference
  // for now.
  const double unix_days = 719529 + static_cast<double>(std::time(nullptr)) / 86400;
  EXPECT_NEAR(rt::dates::now(), unix_days, 1.0);  // local time: within the time zone offset
}

}  // namespace
