/*
 * Converts between calendar parts and serial day numbers, and turns those numbers into text.
 * datenum goes forward by a closed formula, with the time as a fraction of a day; split goes back,
 * and both datevec and the string form of datestr start from it. The coded datestr looks up a
 * format and hands it to the string form, and now feeds the local clock through datenum. No state
 * is kept between calls.
 */
#include "platform/runtime/dates.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "platform/runtime/errors.hpp"

namespace rt::dates {

namespace {

constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
constexpr const char* kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
constexpr double kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool leap(double y) {
  return std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0);
}

// Date number of 1970-01-01: the offset to the day count of the civil algorithm below.
constexpr std::int64_t kUnixEpoch = 719529;

// Year, month, day of a day count from 1970-01-01 (proleptic Gregorian; H. Hinnant's method).
void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
  // Moves day 0 to 1 March of year 0, so a leap day falls at the end of the counted year and
  // shifts no later month.
  z += 719468;
  // Division truncates towards zero, so negative counts are lowered first to get the floor: -1
  // becomes -146097, era -1, which leaves doe at 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March = 0. Day 31 gives (155 + 2) / 153 = 1, April, and the next line gives
  // day 31 - 31 + 1 = 1.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next civil year.
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

struct Parts {
  std::int64_t year;
  int month, day, hour, minute;
  double second;
  int weekday;  // 0 = Sunday
};

// The parts of n with the time rounded to `unit` seconds (1: whole seconds, 0.001: ms).
Parts split(double n, double unit) {
  if (!std::isfinite(n) || std::abs(n) > 1e11)
    throw RuntimeError("datestr: not a valid date number");
  const double per_day = 86400.0 / unit;
  // Rounds the whole instant before the day is cut off, so 23:59:59.9999 in whole seconds carries
  // into midnight of the next day instead of giving second 60.
  const double ticks = std::round(n * per_day);
  const double day = std::floor(ticks / per_day);
  const double in_day = (ticks - day * per_day) * unit;  // seconds into the day
  Parts p{};
  const auto days = static_cast<std::int64_t>(day);
  civil_from_days(days - kUnixEpoch, p.year, p.month, p.day);
  const double whole = std::floor(in_day);
  const auto s = static_cast<int>(whole);
  p.hour = s / 3600;
  p.minute = s / 60 % 60;
  p.second = s % 60 + (in_day - whole);
  // Uses the rounded day, not n, so the weekday agrees with the date after a carry.
  p.weekday = weekday(day) - 1;
  return p;
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

double datenum(double year, double month, double day, double hour, double minute, double second) {
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(day) ||
      !std::isfinite(hour) || !std::isfinite(minute) || !std::isfinite(second))
    return std::nan("");
  double mo = std::trunc(month);
  // Months outside 1..12 move the year.
  const double shift = std::floor((mo - 1) / 12);
  // Month 0 gives shift -1 and becomes month 12 of the year before; month 13 gives 1 and becomes
  // month 1.
  const double y = year + shift;
  mo -= 12 * shift;
  const auto mi = static_cast<int>(mo) - 1;
  // The ceil terms count the leap years from year 0 up to but not including y: 2000 gives 730000 +
  // 500 - 20 + 5, and 1 January makes 730486.
  double n =
      365 * y + std::ceil(y / 4) - std::ceil(y / 100) + std::ceil(y / 400) + kDaysBefore[mi] + day;
  if (mi >= 2 && leap(y)) n += 1;
  return n + (hour + (minute + second / 60) / 60) / 24;
}

std::array<double, 6> datevec(double n) {
  const Parts p = split(n, 0.001);
  return {static_cast<double>(p.year),
          double(p.month),
          double(p.day),
          double(p.hour),
          double(p.minute),
          std::round(p.second * 1000) / 1000};
}

std::string datestr(double n, std::string_view format) {
  const bool millis = format.find("FFF") != std::string_view::npos;
  // Without milliseconds the time is rounded to the second, so 13:00 computed as
  // 12:59:59.9999 still prints as 13:00:00.
  const Parts p = split(n, millis ? 0.001 : 1.0);
  // Either marker anywhere puts HH on the 12-hour clock, even an HH before it.
  const bool ampm =
      format.find("AM") != std::string_view::npos || format.find("PM") != std::string_view::npos;
  std::string out;
  auto starts = [&](std::size_t i, std::string_view token) {
    return format.substr(i, token.size()) == token;
  };
  // Longer symbols are tried before their prefixes; with m first, mmm would print three initials.
  // Case matters: mm is the month, MM the minute.
  for (std::size_t i = 0; i < format.size();) {
    if (starts(i, "yyyy")) {
      char buf[24];
      std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(p.year));
      out += buf;
      i += 4;
    } else if (starts(i, "yy")) {
      // The remainder of a negative year can be negative; adding 100 makes year -1 print 99.
      out += two(static_cast<int>(((p.year % 100) + 100) % 100));
      i += 2;
    } else if (starts(i, "mmmm")) {
      out += kMonths[p.month - 1];
      i += 4;
    } else if (starts(i, "mmm")) {
      out += std::string(kMonths[p.month - 1], 3);
      i += 3;
    } else if (starts(i, "mm")) {
      out += two(p.month);
      i += 2;
    } else if (starts(i, "m")) {
      out += kMonths[p.month - 1][0];
      i += 1;
    } else if (starts(i, "dddd")) {
      out += kDays[p.weekday];
      i += 4;
    } else if (starts(i, "ddd")) {
      out += std::string(kDays[p.weekday], 3);
      i += 3;
    } else if (starts(i, "dd")) {
      out += two(p.day);
      i += 2;
    } else if (starts(i, "d")) {
      out += kDays[p.weekday][0];
      i += 1;
    } else if (starts(i, "HH")) {
      // On the 12-hour clock, hours 0 and 12 both print as 12, and 13 as 01.
      out += two(ampm ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour);
      i += 2;
    } else if (starts(i, "MM")) {
      out += two(p.minute);
      i += 2;
    } else if (starts(i, "SS")) {
      out += two(static_cast<int>(p.second));
      i += 2;
    } else if (starts(i, "FFF")) {
      char buf[8];
      // Rounds because the fraction may sit just below a whole millisecond; the remainder keeps
      // three digits if it rounds to 1000.
      std::snprintf(buf, sizeof buf, "%03d",
                    static_cast<int>(std::round((p.second - std::floor(p.second)) * 1000)) % 1000);
      out += buf;
      i += 3;
    } else if (starts(i, "AM") || starts(i, "PM")) {
      // Which marker the format names does not matter: AM prints as PM from noon on.
      out += p.hour < 12 ? "AM" : "PM";
      i += 2;
    } else {
      out += format[i++];
    }
  }
  return out;
}

std::string datestr(double n, int code) {
  static constexpr const char* kFormats[] = {"dd-mmm-yyyy HH:MM:SS",
                                             "dd-mmm-yyyy",
                                             "mm/dd/yy",
                                             "mmm",
                                             "m",
                                             "mm",
                                             "mm/dd",
                                             "dd",
                                             "ddd",
                                             "d",
                                             "yyyy",
                                             "yy",
                                             "mmmyy",
                                             "HH:MM:SS",
                                             "HH:MM:SS PM",
                                             "HH:MM",
                                             "HH:MM PM"};
  // The position in the table is the code, so a new format goes at the end.
  if (code < 0 || code >= static_cast<int>(std::size(kFormats)))
    throw RuntimeError("datestr: unknown date format number " + std::to_string(code));
  return datestr(n, kFormats[code]);
}

double now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  return datenum(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                 t.tm_sec + static_cast<double>(ts.tv_nsec) * 1e-9);
}

int weekday(double n) {
  // Date number 1 (1-Jan-0000) was a Saturday.
  const double w = std::fmod(std::floor(n) - 2, 7.0);
  // fmod keeps the sign: date 1 gives -1, then 6, then 7 for Saturday; date 2 gives 0, then 1 for
  // Sunday.
  return static_cast<int>(w < 0 ? w + 7 : w) + 1;
}

std::string weekday_name(double n) {
  return std::string(kDays[weekday(n) - 1], 3);
}

}  // namespace rt::dates
