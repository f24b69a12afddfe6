// The site, date and time of the model: latitude, town, declination and hour angle from the
// sliders, their menus and typed answers.
#pragma once

#include <optional>
#include <string>

#include "commands/commandcontext.hpp"

namespace gn {

void addsitecommands(CommandTable& t);

// A typed latitude: the first number of a number list, limited to -90..90; otherwise
// degrees, minutes and hemisphere letter ("45°30' S" -> -45.5); nothing when neither reads.
std::optional<double> typedlatitude(const std::string& answer);

// Day number in a year of 365 days of a date "dd/mm/yyyy": in a leap year the days from
// 1 March on count one less, so 29 February and 1 March are both day 60.
std::optional<double> daynumber365(const std::string& ddmmyyyy);
// The same rule for a day number counted with 29 February.
double daynumber365(double year, double month, double daynumber);

// Hour angle of a solar time, degrees, limited to [lo, hi].
double hourangle(double hours, double minutes, double lo, double hi);
// The hour angle of a typed time "hh:mm" limited to [lo, hi]; nothing without ":" or with a
// part that gives no number.
std::optional<double> typedhourangle(const std::string& answer, double lo, double hi);

}  // namespace gn
