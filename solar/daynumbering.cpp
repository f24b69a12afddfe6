/*
 * Converts between sun angles, days of the year and short texts, using a cosine law with its
 * maximum at day 172 and its minimum at day 355. Declination alone fits two days, so the inverse
 * returns the one in 172..355 and the date text derives the other by reflection. Calendar work
 * goes through serial dates of 2001, whose normalisation carries overflowing days, months and
 * hours. The functions keep no state.
 */
#include "solar/daynumbering.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/runtime/dates.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"

namespace gn {
namespace {

constexpr double kPi = std::numbers::pi;
// Cumulative month lengths of the reference year 2001.
constexpr double kCumulative[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Month (1..12) holding day of year j, 0 when j is beyond the year.
int month_of(double j) {
  for (int m = 0; m < 12; ++m)
    if (kCumulative[m] >= j) return m + 1;
  return 0;
}

// "dd-mmm" of a date of 2001 (normalised, so it may fall in another year).
std::string day_month(double month, double day, double hour = 0, double minute = 0) {
  return rt::dates::datestr(rt::dates::datenum(2001, month, day, hour, minute, 0), "dd-mmm-yyyy")
      .substr(0, 6);
}

}  // namespace

// The cosine is symmetric about days 172 and 355, so the folds keep its value: day 80 becomes 264,
// and day 366 becomes 344.
double jourtau(double jour) {
  jour = rt::round(jour);
  if (jour < 172) jour = 172 + (172 - jour);
  if (jour > 355) jour = 355 - (jour - 355);
  return 23.5 * std::cos(kPi * (jour - 172) / 183);
}

DayHour tausigmajourheure(double tau, double sigma) {
  double z = (tau * kPi / 180) / (23.5 * kPi / 180);
  // A declination beyond 23.5 either way would take acos out of its domain; clamping settles it on
  // the solstice day.
  z = std::min(1.0, std::max(-1.0, z));
  return {rt::round(172 + 183 * std::acos(z) / kPi), 12 + sigma / 15};
}

std::string textedateheure(double tau, double sigma) {
  const DayHour dh = tausigmajourheure(tau, sigma);
  double h = std::floor(dh.heure);
  double m = rt::round(60 * (dh.heure - h));
  // Minutes can round up to a full hour: 12.9995 h gives 59.97, hence 60, and must read 13:00.
  if (m == 60) {
    m = 0;
    h += 1;
  }
  const int month = std::max(1, month_of(dh.jour));
  const double day = month > 1 ? dh.jour - kCumulative[month - 2] : dh.jour;
  std::string text =
      rt::dates::datestr(rt::dates::datenum(2001, month, day, h, m, 0), "dd-mmm-yyyy HH:MM:SS");

  std::string twin;
  if (dh.jour != 172 && dh.jour != 355) {
    double jour2 = 344 - dh.jour;  // mirror about 21 June
    // Days before 1 January wrap to the end of the year: 345 gives -1, then 365, 31 December. Day
    // 344 gives 0, then 366, which month_of rejects; as day 366 of January it normalises to 1
    // January.
    if (jour2 < 1) jour2 = 366 - std::abs(jour2);
    const int m2 = month_of(jour2);
    const int month2 = m2 == 0 ? 1 : m2;
    const double day2 = month2 > 1 ? jour2 - kCumulative[month2 - 2] : jour2;
    twin = "/" + day_month(month2, day2, 1, 1);
  }
  // With an empty twin this simply removes the year; the next line cuts the seconds.
  text = rt::strrep(text, "-2001", twin);
  return text.substr(0, text.size() >= 3 ? text.size() - 3 : 0);
}

std::string stringdate(double y, double icut) {
  return day_month(icut, 21 + y);
}

MonthTicks date21(double imois) {
  MonthTicks t;
  const double va0 = rt::dates::datenum(2001, imois, 21);
  for (int i = 0; i < 13; ++i) {
    const double va = rt::dates::datenum(2001, imois + i, 21);
    t.jours.push_back(va - va0);
    t.st.push_back(rt::dates::datestr(va, "dd-mmm-yyyy").substr(0, 6));
  }
  return t;
}

// A date earlier than the cut day in 2001 is taken from 2002 so that the result is not negative:
// 20 December with cut 12 gives 364.
double valuedate(double M, double D, double icut) {
  const double va0 = rt::dates::datenum(2001, icut, 21);
  double va = rt::dates::datenum(2001, M, D);
  if (va < va0) va = rt::dates::datenum(2002, M, D);
  return va - va0;
}

std::optional<double> decodhour(std::string_view st) {
  if (st.empty()) return std::nullopt;
  double x;
  if (st.find(':') != std::string_view::npos) {
    // Both fields are rounded separately, so "6:29.6" becomes 6:30, or 6.5.
    const std::vector<double> v = rt::str2num1(rt::strrep(st, ":", " "));
    if (v.size() < 2) return std::nullopt;
    const double nh = rt::round(v[0]), nm = rt::round(v[1]);
    if (nh < 0 || nh > 24 || nm < 0 || nm > 59) return std::nullopt;
    x = nh + nm / 60;
  } else {
    const std::vector<double> v = rt::str2num1(st);
    if (v.empty()) return std::nullopt;
    x = v[0];
  }
  // Written as a negated range test so that NaN, which passes the comparisons above, is refused;
  // it also stops "24:30".
  if (!(x >= 0 && x <= 24)) return std::nullopt;
  return x;
}

}  // namespace gn
