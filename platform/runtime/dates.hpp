// Serial date numbers as the platform counts them (day 1 = 1-Jan-0000, proleptic
// Gregorian calendar, fractions of a day for the time), with English names whatever the
// process locale is.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rt::dates {

// Out-of-range parts roll over: day 0 is the last day of the previous month, day 32 of
// December is 1 January, month 13 is January of the next year, hour 24 is the next day.
// Fractional months are truncated, as the platform does.
double datenum(double year, double month, double day, double hour = 0, double minute = 0,
               double second = 0);

// {year, month, day, hour, minute, second} of a date number (seconds rounded to the
// millisecond so 12:00 stays 12:00:00).
std::array<double, 6> datevec(double n);

// Text of a date number in a free format built from the platform's symbols: yyyy yy
// (year), mmmm mmm mm m (month name, abbreviation, number, initial), dddd ddd dd d
// (weekday name, abbreviation, day number, weekday initial), HH MM SS FFF (time), AM/PM.
// Other characters are copied. Examples: "dd-mmm-yyyy HH:MM:SS", "dd-mmm-yyyy", "dd-mmm",
// "ddd". Names are English whatever the locale.
std::string datestr(double n, std::string_view format = "dd-mmm-yyyy HH:MM:SS");
// The numbered formats: 0 "dd-mmm-yyyy HH:MM:SS", 1 "dd-mmm-yyyy", 2 "mm/dd/yy",
// 3 "mmm", 4 "m", 5 "mm", 6 "mm/dd", 7 "dd", 8 "ddd", 9 "d", 10 "yyyy", 11 "yy",
// 12 "mmmyy", 13 "HH:MM:SS", 14 "HH:MM:SS PM", 15 "HH:MM", 16 "HH:MM PM". Throws
// rt::RuntimeError for another code.
std::string datestr(double n, int code);

// Now, in the local time zone, as a date number.
double now();
// 1 = Sunday ... 7 = Saturday.
int weekday(double n);
// "Sun" ... "Sat".
std::string weekday_name(double n);

}  // namespace rt::dates
