/*
 * Checks two text helpers with tables of cases: writing decimal hours as hours and minutes, and
 * reading leading numbers from a text without computing anything.
 */
#include "config/texthelpers.hpp"

#include <gtest/gtest.h>

namespace {

TEST(HourString, HoursAndMinutesOnTwoDigits) {
  struct Case {
    double va;
    const char* text;
  };
  // The edges are in the rounding: 0.999 h is 59.94 minutes, which rounds to 60 and carries to
  // "14:00"; 0.0083 h is 0.498 minutes and gives 0, while 0.00834 h is 0.5004 and gives 1.
  for (const Case& c : {Case{8.5, "08:30"},
                        {0, "00:00"},
                        {13.999, "14:00"},
                        {23.9999, "24:00"},
                        {25.25, "25:15"},
                        {100, "100:00"},
                        {-0.25, "-1:45"},
                        {12.0083, "12:00"},
                        {12.00834, "12:01"},
                        {7.75, "07:45"}})
    EXPECT_EQ(gn::hourstring(c.va), c.text) << c.va;
}

TEST(Str2Num1, ScansNumbersAndNeverEvaluates) {
  struct Case {
    const char* st;
    std::optional<std::size_t> n;
    std::vector<double> v;
    std::size_t nr;
    bool complaint;
  };
  // When a given count is not reached, `v` is empty but `nr` still tells how many were read. "12"
  // merely runs out and brings no complaint; "2502abc" meets a letter and does.
  const Case cases[] = {
      {"2502", std::nullopt, {2502}, 1, false},
      {"2502abc", std::nullopt, {2502}, 1, false},
      {"2502abc", 2, {}, 1, true},
      {"", std::nullopt, {}, 0, false},
      {"abc", std::nullopt, {}, 0, true},
      {"abc", 1, {}, 0, true},
      {"12 34", 2, {12, 34}, 2, false},
      {"12 34", std::nullopt, {12}, 1, false},
      {"  -1.5e2  7", 2, {-150, 7}, 2, false},
      {"12", 2, {}, 1, false},
      {"2+3*4", std::nullopt, {2}, 1, false},
      {"2+3*4", 3, {}, 2, true},  // "+3" reads as a number, "*4" does not
      {"backup", std::nullopt, {}, 0, true},
  };
  for (const Case& c : cases) {
    const gn::Str2Num1 r = gn::str2num1(c.st, c.n);
    EXPECT_EQ(r.v, c.v) << c.st;
    EXPECT_EQ(r.nr, c.nr) << c.st;
    EXPECT_EQ(!r.mess.empty(), c.complaint) << c.st;
  }
}

}  // namespace
