// The rules that keep a sun-map period valid whatever the user does in the period editor:
// hours within the day at least half an hour apart, days within the year, and one-day
// periods whose block of days stays inside the year.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The main window's `Period`: solar hours of the day and days counted from the cut date.
struct PeriodRecord {
  double hour1 = 0, hour2 = 24, date1 = 0, date2 = 365;
};
PeriodRecord periodof(const rt::Value& rec);
PeriodRecord periodof(hg::Handle hhel);
// Writes the four fields into the window's `Period`, keeping the record's other fields and
// its field order.
void storeperiod(hg::Handle hhel, const PeriodRecord& p);

// Hours in order, at least half an hour apart, the end not after 24.
std::pair<double, double> CheckHourPE(double x1, double x2);
// Days in order, an end at the cut date (0) meaning the end of the year, the end not after 365.
std::pair<double, double> CheckDatePE(double y1, double y2);

// The centre rule of a one-day period of `N` days (0: no one-day period): a length above 91
// falls back to 1, and the centre day moves so that the block lies within days 0..364.
// Returns the length that holds afterwards.
double centreperiod(PeriodRecord& p, double N);

// The length typed in the period-length dialog: odd, 1 to 91; nothing when the answer holds
// no number.
std::optional<double> periodlength(const std::string& answer);

// The chart's vertical offset: days are drawn from 21 June, so a chart cut in December (12)
// lies half a year higher.
double chartoffset(double icut);

// Days of the period: the one-day length N when there is one, else the days from `date1` to
// `date2`, at most 365.
double perioddays(const PeriodRecord& p, double N);

// Centre day and cut month of the seasonal presets ("spring", "summer", "autumn",
// "winter"); nothing for any other name.
struct SeasonPreset {
  double icut = 12, day = 0;
};
std::optional<SeasonPreset> seasonpreset(const std::string& tag);
// Hours of the day presets ("day", "morning", "noon", "daylight", "afternoon").
std::optional<std::pair<double, double>> hourpreset(const std::string& tag);

}  // namespace gn
