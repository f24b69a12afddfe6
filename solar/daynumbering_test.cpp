/*
 * Pins the day, declination, date-text and hour-parsing functions to tables of known results. The
 * cases concentrate on the edges: solstices, folds at the ends of the year, rounding that carries
 * into the next hour or day, and text that must be refused. Day numbers and texts are compared
 * exactly, while the declination table allows 1e-4. Some date-text cases take their declination
 * from jourtau, so they also exercise the round trip from day to angle and back.
 */
#include "solar/daynumbering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(Declination, OfDaysOfYear) {
  struct Case {
    double jour, tau;
  };
  // Days 0 and 366 both fold to 344 and so agree. Day 171.5 must first round to 172, since the
  // unrounded cosine would miss 23.5 by about 0.0009. Day 720 folds to -10 and still matches the
  // plain cosine.
  for (const Case& c : {Case{172, 23.5},
                        {355, -23.5},
                        {80, -0.2017},
                        {264, -0.2017},
                        {1, -23.0031},
                        {365, -23.1546},
                        {0, -23.0822},
                        {366, -23.0822},
                        {171.5, 23.5},
                        {720, 23.5 * std::cos(std::numbers::pi * (720 - 172) / 183)}})
    EXPECT_NEAR(gn::jourtau(c.jour), c.tau, 1e-4) << c.jour;
  // Day 171 folds onto 344 - 171 = 173, so the two calls evaluate the same expression.
  EXPECT_DOUBLE_EQ(gn::jourtau(171), gn::jourtau(173));
}

TEST(Declination, DayAndHourOfASunPosition) {
  struct Case {
    double tau, sigma, jour, heure;
  };
  // Declination 0 falls at 172 + 91.5 = 263.5, which rounds up to 264. Values of 30 and -30 lie
  // beyond the solstices and are held at 172 and 355.
  for (const Case& c : {Case{23.5, 0, 172, 12},
                        {0, -90, 264, 6},
                        {-23.5, 180, 355, 24},
                        {30, 0, 172, 12},
                        {-30, 0, 355, 12},
                        {0, 7.5, 264, 12.5}}) {
    const gn::DayHour d = gn::tausigmajourheure(c.tau, c.sigma);
    EXPECT_EQ(d.jour, c.jour) << c.tau << " " << c.sigma;
    EXPECT_DOUBLE_EQ(d.heure, c.heure) << c.tau << " " << c.sigma;
  }
}

TEST(DateTexts, DateAndHour) {
  struct Case {
    double tau, sigma;
    const char* text;
  };
  // 12.9995 h is 12 h 59.97 min, which rounds to 60 minutes and has to carry into the hour.
  const double sigma12h9995 = 15 * (12.9995 - 12);
  // Day 200 pairs with 344 - 200 = 144, 24 May. Days 344 and 345 lie on either side of the year's
  // end, so their twins are 1 January and 31 December. Hour 24 rolls the date on to 22 June at
  // 00:00.
  for (const Case& c : {Case{23.5, 0, "21-Jun 12:00"},
                        {-23.5, -90, "21-Dec 06:00"},
                        {gn::jourtau(200), 0, "19-Jul/24-May 12:00"},
                        {gn::jourtau(264), 0, "21-Sep/21-Mar 12:00"},
                        {gn::jourtau(344), -56.25, "10-Dec/01-Jan 08:15"},
                        {gn::jourtau(345), 0, "11-Dec/31-Dec 12:00"},
                        {23.5, sigma12h9995, "21-Jun 13:00"},
                        {23.5, 180, "22-Jun 00:00"}})
    EXPECT_EQ(gn::textedateheure(c.tau, c.sigma), c.text) << c.tau << " " << c.sigma;
}

TEST(DateTexts, DaysFromCut) {
  struct Case {
    double y, icut;
    const char* text;
  };
  // Offsets may leave the cut month in either direction: 21 + 11 is 32 December, hence 1 January,
  // and 21 - 21 is 0 June, hence 31 May.
  for (const Case& c : {Case{0, 12, "21-Dec"},
                        {11, 12, "01-Jan"},
                        {364, 6, "20-Jun"},
                        {-21, 6, "31-May"},
                        {182, 12, "21-Jun"}})
    EXPECT_EQ(gn::stringdate(c.y, c.icut), c.text) << c.y << " " << c.icut;

  struct Value {
    double M, D, icut, y;
  };
  // 29 February does not exist in 2002 and normalises to 1 March, 70 days after 21 December. The
  // day before the cut gives 364, the largest value.
  for (const Value& v : {Value{12, 21, 12, 0},
                         {12, 20, 12, 364},
                         {6, 21, 12, 182},
                         {1, 1, 12, 11},
                         {2, 29, 12, 70},
                         {6, 21, 6, 0},
                         {6, 20, 6, 364}})
    EXPECT_EQ(gn::valuedate(v.M, v.D, v.icut), v.y) << v.M << "/" << v.D << " cut " << v.icut;
}

TEST(DateTexts, MonthTicks) {
  const gn::MonthTicks dec = gn::date21(12);
  // The step from 62 to 90 is the 28-day February of 2002; the thirteenth tick closes the year at
  // 365.
  const std::vector<double> decDays = {0, 31, 62, 90, 121, 151, 182, 212, 243, 274, 304, 335, 365};
  EXPECT_EQ(dec.jours, decDays);
  const std::vector<std::string> decLabels = {"21-Dec", "21-Jan", "21-Feb", "21-Mar", "21-Apr",
                                              "21-May", "21-Jun", "21-Jul", "21-Aug", "21-Sep",
                                              "21-Oct", "21-Nov", "21-Dec"};
  EXPECT_EQ(dec.st, decLabels);

  const gn::MonthTicks jun = gn::date21();
  const std::vector<double> junDays = {0, 30, 61, 92, 122, 153, 183, 214, 245, 273, 304, 334, 365};
  EXPECT_EQ(jun.jours, junDays);
  EXPECT_EQ(jun.st.front(), "21-Jun");
  EXPECT_EQ(jun.st[7], "21-Jan");
  EXPECT_EQ(jun.st.back(), "21-Jun");
  // Confirms that the default starting month is 6.
  EXPECT_EQ(gn::date21(6).jours, jun.jours);
}

TEST(DecodeHour, Texts) {
  struct Case {
    const char* text;
    std::optional<double> hours;
  };
  // "24:00" is the upper limit, while "24:30" passes the separate hour and minute checks and fails
  // on the total. "12:" lacks a second number, and "nan:30" is stopped by the final range test.
  for (const Case& c : {Case{"12:30", 12.5},
                        {"7.25", 7.25},
                        {"24:00", 24.0},
                        {"24:30", {}},
                        {"12:60", {}},
                        {"25", {}},
                        {"12:", {}},
                        {"", {}},
                        {"6:29.6", 6.5},
                        {"-1", {}},
                        {"abc", {}},
                        {" 8:05", 8 + 5.0 / 60},
                        {"0", 0.0},
                        {"nan:30", {}},
                        {"inf", {}}})
    EXPECT_EQ(gn::decodhour(c.text), c.hours) << '"' << c.text << '"';
}

}  // namespace
