// When the sun is: the declination law of the reference year 2001 (days of year 1..365,
// 23.5 degrees on 21 June, -23.5 on 21 December), the "day from cut" numbering of periods
// and isochronal charts (days from the 21st of the cut month, 6 or 12), and the short date
// and hour texts the windows show. Angles are degrees; hour angle 15 per hour, 0 at noon.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gn {

// Declination of a day of year (any real, rounded to a whole day first).
double jourtau(double jour);

// Day of the second half-year (172..355) with declination tau, and the solar hour.
struct DayHour {
  double jour = 0, heure = 0;
};
DayHour tausigmajourheure(double tau, double sigma);

// "19-Jul/24-May 12:00": the day of the second half-year, its twin of the first half-year
// (none on the solstices) and the solar time to the minute.
std::string textedateheure(double tau, double sigma);

// "21-Dec": day and month of day y from the 21st of cut month icut.
std::string stringdate(double y, double icut);

// Labels "21-Jun" ... of the 21st of thirteen months from month imois of 2001, and their
// days from the first.
struct MonthTicks {
  std::vector<std::string> st;
  std::vector<double> jours;
};
MonthTicks date21(double imois = 6);

// Day from cut (0..364) of month M, day D with cut month icut.
double valuedate(double M, double D, double icut);

// Hours 0..24 from "hh:mm" or a decimal hour; none for anything unreadable or out of range.
std::optional<double> decodhour(std::string_view st);

}  // namespace gn
