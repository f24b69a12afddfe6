/*
 * Holds the number rules of the period: hours up to 24, days up to 365 counted from the cut date,
 * and a length N that is 0 for a plain range of dates or else the number of days around a centre
 * date. The checks correct values but store nothing, and storeperiod writes what it is given, so
 * corrections have to come first.
 */
#include "maps/periodrules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "config/texthelpers.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr double kShortestHours = 0.5;
constexpr double kLongestOneDay = 91;

}  // namespace

PeriodRecord periodof(const rt::Value& rec) {
  return {getfield1(rec, "hour1").scalar(), getfield1(rec, "hour2").scalar(),
          getfield1(rec, "date1").scalar(), getfield1(rec, "date2").scalar()};
}

PeriodRecord periodof(hg::Handle hhel) { return periodof(getappdata1(hhel, "Period")); }

void storeperiod(hg::Handle hhel, const PeriodRecord& p) {
  rt::Value rec = hg::getappdata(hhel, "Period");
  if (!rec.is_struct()) rec = rt::Value::structure();
  rec.field_ref("hour1") = p.hour1;
  rec.field_ref("hour2") = p.hour2;
  rec.field_ref("date1") = p.date1;
  rec.field_ref("date2") = p.date2;
  hg::setappdata(hhel, "Period", rec);
}

// The span must not exceed 24 hours, or the shift back takes x1 below 0.
std::pair<double, double> CheckHourPE(double x1, double x2) {
  if (x1 > x2) std::swap(x1, x2);
  if (x2 - x1 < kShortestHours) x2 = x1 + kShortestHours;
  if (x2 > 24) {
    x1 -= x2 - 24;
    x2 = 24;
  }
  return {x1, x2};
}

std::pair<double, double> CheckDatePE(double y1, double y2) {
  // Day 0 as an end means the end of the year: 100 and 0 give 100 and 365. After the swap it would
  // be taken for the start.
  if (y2 == 0) y2 = 365;
  if (y1 > y2) std::swap(y1, y2);
  if (y2 - y1 < 1) y2 = y1;
  if (y2 > 365) {
    y1 -= y2 - 365;
    y2 = 365;
  }
  return {y1, y2};
}

double centreperiod(PeriodRecord& p, double N) {
  if (N == 0) return N;
  if (N > kLongestOneDay) N = 1;
  const double h = std::floor(N / 2);
  // Both tests look at the centre as it was before either moved it.
  const PeriodRecord before = p;
  if (before.date1 - h < 0) p.date1 = p.date2 = h;
  if (before.date2 + h > 364) p.date1 = p.date2 = 364 - h;
  return N;
}

std::optional<double> periodlength(const std::string& answer) {
  const std::optional<double> a = readtypednumber(answer);
  if (!a) return std::nullopt;
  // The limit comes before the step to odd; 91 is odd itself, so adding one cannot pass it. An odd
  // length has as many days before the centre as after it.
  double n = std::min(std::fabs(rt::round(*a)), kLongestOneDay);
  if (std::fmod(n, 2) == 0) n += 1;
  return n;
}

double chartoffset(double icut) { return icut == 12 ? 182.5 : 0; }

double perioddays(const PeriodRecord& p, double N) {
  // Both end days count, so 100 to 200 is 101 days; 0 to 365 would give 366 and is held at 365.
  return N != 0 ? N : std::min(365.0, p.date2 - p.date1 + 1);
}

// The cut month lies well away from the season, so a block around the centre stays inside the
// year: spring is day 90, and 91 days reach from 45 to 135.
std::optional<SeasonPreset> seasonpreset(const std::string& tag) {
  struct Season {
    std::string_view tag;
    double icut, month;
  };
  static constexpr std::array<Season, 4> kSeasons{
      {{"spring", 12, 3}, {"summer", 12, 6}, {"autumn", 6, 9}, {"winter", 6, 12}}};
  for (const Season& s : kSeasons)
    if (tag == s.tag) return SeasonPreset{s.icut, valuedate(s.month, 21, s.icut)};
  return std::nullopt;
}

std::optional<std::pair<double, double>> hourpreset(const std::string& tag) {
  struct Hours {
    std::string_view tag;
    double h1, h2;
  };
  static constexpr std::array<Hours, 5> kHours{{{"day", 0, 24},
                                                {"morning", 6, 12},
                                                {"noon", 10, 14},
                                                {"daylight", 8, 16},
                                                {"afternoon", 12, 18}}};
  for (const Hours& h : kHours)
    if (tag == h.tag) return std::pair{h.h1, h.h2};
  return std::nullopt;
}

}  // namespace gn
